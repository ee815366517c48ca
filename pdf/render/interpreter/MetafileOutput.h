#pragma once
// The metafile outputs (WMF, EMF): the page drawn through the metafile device at the renderer's
// resolution, the size rounded to whole pixels; the renderer's `metafile` holds the file afterwards.
class TVellixRenderer;
struct TPageGeometry;

void RenderMetafilePage(TVellixRenderer& renderer, const TPageGeometry& g);
