#include "ui/logic/ElementDialogRules.h"

#include <algorithm>
#include <cstdint>

#include "model/MPageElements.h"
#include "model/NymUtils.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"

TLinkAction LinkActionOf(std::string_view linktype) {
  if (linktype == "url") return TLinkAction::Url;
  if (linktype == "page") return TLinkAction::Page;
  if (linktype == "email") return TLinkAction::Email;
  return TLinkAction::None;
}

std::string LinkTypeOf(TLinkAction action) {
  switch (action) {
    case TLinkAction::Url:
      return "url";
    case TLinkAction::Page:
      return "page";
    case TLinkAction::Email:
      return "email";
    case TLinkAction::None:
      break;
  }
  return "none";
}

int TargetIndexOf(std::string_view target) { return target == "_blank" ? 0 : 1; }

std::string TargetOfIndex(int index) { return index == 0 ? "_blank" : "_self"; }

std::string WithURLScheme(const std::string& text) {
  if (platform::Trim(text).empty() || IsURL(text)) return text;
  return "http://" + text;
}

int ParseWholeNumber(std::string_view text) {
  const int64_t value = platform::TextToInt(text);
  if (value < INT32_MIN || value > INT32_MAX) {
    throw platform::ConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return static_cast<int>(value);
}

int AlphaToSlider(double alpha) {
  const int64_t position = platform::Round(10 * alpha);
  return static_cast<int>(std::clamp<int64_t>(position, 0, 10));
}

double SliderToAlpha(int position) { return position / 10.0; }

double ScaleOf(int size, int original) {
  if (original <= 0) return 1;
  return static_cast<double>(size) / original;
}

void StoreLinkAction(const TLinkActionValues& values, TMBaseInteractive& element, bool storeEmail) {
  const int page = ParseWholeNumber(values.page);
  element.linktype = LinkTypeOf(values.action);
  element.url = WithURLScheme(values.url);
  element.page = page;
  if (storeEmail) element.email = values.email;
  element.target = TargetOfIndex(values.targetIndex);
}

const char* const kYouTubeHost = "www.youtube.com";
const char* const kVideoIdHint = "the id after \"v=\" in the video's address";

std::string YouTubePrefix() { return std::string("http://") + kYouTubeHost + "/v/"; }

std::string YouTubeSrc(const std::string& id) {
  return YouTubePrefix() + id + (id.find('?') == std::string::npos ? "?version=3" : "&version=3");
}

std::string YouTubeIdOf(const std::string& src) {
  std::string rest = src;
  rest.erase(0, std::min(rest.size(), YouTubePrefix().size()));
  rest.erase(rest.size() - std::min<size_t>(rest.size(), 10));
  // No id: the field stays empty (it shows kVideoIdHint) rather than naming some real video.
  if (platform::Trim(rest).empty()) return {};
  return rest;
}

std::string VideoPreviewName(const std::string& videoFile, const std::string& guid) {
  return platform::ChangeFileExt(platform::ExtractFileName(videoFile), "_" + guid + ".jpg");
}

std::string MissingSoundText(const std::string& file) { return "\"" + file + "\" do not exist."; }
