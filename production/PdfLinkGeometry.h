#pragma once
// Where a PDF link annotation lies on the book page made of its PDF page. The page picture shows the
// page's crop box turned by its /Rotate, and the picture element places that picture on the book
// page (in book page units); a link box is taken through the same two steps once, at import, so the
// reader draws it over the text it belongs to.

// A rectangle in PDF default user space (y grows upwards).
struct TPdfBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};

// A rectangle on the book page (y grows downwards).
struct TPageRect {
  double left = 0, top = 0, width = 0, height = 0;
};

// The visible box of a page: its crop box cut to its media box (a crop box reaching past the media box
// shows nothing more). The boxes may be given with their corners in any order.
TPdfBox VisiblePageBox(const TPdfBox& Media, const TPdfBox& Crop);

// The link rectangle `Link` of a page whose visible box is `Visible` and whose /Rotate is `Rotation`
// (any multiple of 90, negative too), as a rectangle on the book page where the page picture fills
// `Picture`. The result is cut to the picture; false when nothing of the link is left or an input is
// not a usable number.
bool LinkRectOnBookPage(const TPdfBox& Link, const TPdfBox& Visible, int Rotation, const TPageRect& Picture,
                        TPageRect& Result);
