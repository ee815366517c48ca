#pragma once
// What the element dialogs do to a page element, apart from showing it: the link action mapping, the
// address scheme, the hotspot transparency, the image scale, the YouTube embed address and the name of
// a video's preview frame. No Qt here, so the rules are tested without widgets.
#include <string>
#include <string_view>

class TMBaseInteractive;

// The link actions in the order of the dialogs' radio buttons.
enum class TLinkAction { None = 0, Url = 1, Page = 2, Email = 3 };

// "url", "page" and "email" select their action; anything else selects None.
TLinkAction LinkActionOf(std::string_view linktype);
// "none", "url", "page" or "email".
std::string LinkTypeOf(TLinkAction action);

// Index in the target list: 0 "New Window" for "_blank", 1 "Current Window" for anything else.
int TargetIndexOf(std::string_view target);
std::string TargetOfIndex(int index);

// A text that is not blank and does not begin with "http://" or "https://" gets "http://" in front;
// anything else comes back unchanged.
std::string WithURLScheme(const std::string& text);

// A whole number typed into a field; raises platform::ConvertError for anything else.
int ParseWholeNumber(std::string_view text);

// The transparency slider (0..10) of a hotspot and its alpha (0..1). The slider rounds halves to the
// even neighbour (0.25 -> 2) and is kept inside its range.
int AlphaToSlider(double alpha);
double SliderToAlpha(int position);

// The scale of an element shown at `size` pixels from a picture or stage `original` pixels large.
// An unknown original size (0 or less) gives 1 rather than a division by zero.
double ScaleOf(int size, int original);

// The link values a dialog's controls hold, stored into an element with StoreLinkAction.
struct TLinkActionValues {
  TLinkAction action = TLinkAction::None;
  std::string url;
  std::string page;  // as typed
  std::string email;
  int targetIndex = 0;
};
// Stores all five link values whatever the action. The page text is converted first, so a bad page
// number raises platform::ConvertError and leaves the element untouched. The URL is stored with its
// scheme (WithURLScheme). `storeEmail` false leaves `email` alone (the hyperlink-text dialog).
void StoreLinkAction(const TLinkActionValues& values, TMBaseInteractive& element, bool storeEmail = true);

// The YouTube embed address: "http://" + host + "/v/" + id + "?version=3" (or "&version=3" when the id
// already holds a query).
extern const char* const kYouTubeHost;
// The grey hint of an empty video id field.
extern const char* const kVideoIdHint;
std::string YouTubePrefix();
std::string YouTubeSrc(const std::string& id);
// The id an element's src shows in the dialog: as many leading characters as the prefix has and the
// last 10 removed (whatever they are); the sample id when nothing but blanks remains.
std::string YouTubeIdOf(const std::string& src);

// The preview frame of a video: the video's file name with its extension replaced by "_" + guid +
// ".jpg" (guid as given, braces included).
std::string VideoPreviewName(const std::string& videoFile, const std::string& guid);

// The sound dialog's message for a file that is not there: the path in double quotes + " do not exist.".
std::string MissingSoundText(const std::string& file);
