#pragma once
// Whether a page's content paints with a blend mode other than Normal somewhere: in its own graphics
// states or in those of the forms, patterns and Type 3 glyphs it draws. Such a page is drawn as a
// transparency group over the paper, so that its blend modes see the page's transparent backdrop and
// not the white of the paper (PDF's page group, as other readers draw it).
class TPDFDictionary;

bool ResourcesUseBlendModes(TPDFDictionary* resources);
