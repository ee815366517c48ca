// The rules of the element dialogs without widgets: link mapping, address scheme, transparency,
// scale, YouTube addresses and preview names.
#include <gtest/gtest.h>

#include "model/MPageElements.h"
#include "platform/errors.h"
#include "ui/logic/ElementDialogRules.h"

// Checks the conversions between what the element dialogs show and what an element stores. Most
// tests run a table of inputs through plain functions that return a value; StoreLinkAction is the
// one that writes into an element, so its test also looks at which fields stay untouched. Where a
// conversion has a reverse, the two are chained to show which values survive the round trip and
// which are normalised.
TEST(ElementDialogRules, LinkTypesMapToActionsAndBack) {
  // Matching is exact, so "URL" and "mailto" both read as None and would be written back as
  // "none".
  const struct {
    const char* stored;
    TLinkAction action;
    const char* written;
  } cases[] = {
      {"none", TLinkAction::None, "none"},    {"url", TLinkAction::Url, "url"}, {"page", TLinkAction::Page, "page"},
      {"email", TLinkAction::Email, "email"}, {"", TLinkAction::None, "none"},  {"URL", TLinkAction::None, "none"},
      {"mailto", TLinkAction::None, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkActionOf(c.stored), c.action) << c.stored;
    EXPECT_EQ(LinkTypeOf(LinkActionOf(c.stored)), c.written) << c.stored;
  }
  EXPECT_EQ(TargetIndexOf("_blank"), 0);
  // Index 1 also stands for "_top", which therefore becomes "_self" once it is written back.
  EXPECT_EQ(TargetIndexOf("_self"), 1);
  EXPECT_EQ(TargetIndexOf("_top"), 1);
  EXPECT_EQ(TargetOfIndex(0), "_blank");
  EXPECT_EQ(TargetOfIndex(1), "_self");
}

TEST(ElementDialogRules, AddressesWithoutSchemeGetHttp) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"example.com", "http://example.com"},
      {"https://example.com/a", "https://example.com/a"},
      {"http://example.com", "http://example.com"},
      {"", ""},
      {"   ", "   "},
      {"HTTP://example.com", "http://HTTP://example.com"},  // the scheme test is case-sensitive
      {"ftp://host", "http://ftp://host"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithURLScheme(c.typed), c.stored) << c.typed;
}

TEST(ElementDialogRules, StoringTheLinkKeepsAllValuesAndRefusesABadPage) {
  TMTxt text(nullptr);
  StoreLinkAction({TLinkAction::Page, "example.com", "7", "a@b.c", 1}, text);
  EXPECT_EQ(text.linktype, "page");
  EXPECT_EQ(text.url, "http://example.com");
  EXPECT_EQ(text.page, 7);
  EXPECT_EQ(text.email, "a@b.c");
  EXPECT_EQ(text.target, "_self");

  TMTxt untouched(nullptr);
  // The page text is converted even though the action is Url, and before the first field is
  // written, so the exception leaves the element with its defaults.
  EXPECT_THROW(StoreLinkAction({TLinkAction::Url, "x", "seven", "", 0}, untouched), platform::ConvertError);
  EXPECT_EQ(untouched.linktype, "none");
  EXPECT_EQ(untouched.url, "");

  TMTxt link(nullptr);
  link.email = "kept@x";
  // With false as the last argument the email is not stored.
  StoreLinkAction({TLinkAction::Url, "x.org", "1", "other@x", 0}, link, false);
  EXPECT_EQ(link.email, "kept@x");
}

// Alpha times ten is rounded, then kept within 0 to 10: 0.25 gives 2.5 and goes to 2, 0.35 gives
// 3.5 and goes to 4, 1.5 stops at 10.
TEST(ElementDialogRules, AlphaAndSliderRoundHalvesToEven) {
  const struct {
    double alpha;
    int slider;
  } cases[] = {{0.2, 2}, {0.25, 2}, {0.35, 4}, {0.05, 0}, {1.0, 10}, {0, 0}, {1.5, 10}, {-0.3, 0}};
  for (const auto& c : cases) EXPECT_EQ(AlphaToSlider(c.alpha), c.slider) << c.alpha;
  EXPECT_DOUBLE_EQ(SliderToAlpha(3), 0.3);
  EXPECT_DOUBLE_EQ(SliderToAlpha(10), 1.0);
}

// An original size of zero or less gives scale 1.
TEST(ElementDialogRules, ScaleIsUnroundedAndNeverDividesByZero) {
  const struct {
    int size, original;
    double scale;
  } cases[] = {{200, 300, 200.0 / 300}, {300, 300, 1}, {600, 300, 2}, {200, 0, 1}, {0, 0, 1}, {50, -4, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ScaleOf(c.size, c.original), c.scale) << c.size << "/" << c.original;
}

// An id that already has a query gets "&version=3" instead of "?version=3". Both endings are ten
// characters long, which lets YouTubeIdOf cut a fixed length.
TEST(ElementDialogRules, YouTubeIdsRoundTrip) {
  const std::string prefix = YouTubePrefix();
  EXPECT_EQ(prefix, std::string("http://") + kYouTubeHost + "/v/");
  const struct {
    const char* id;
    const char* src;
  } cases[] = {
      {"abcDEF12345", "abcDEF12345?version=3"},
      {"abc?start=30", "abc?start=30&version=3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YouTubeSrc(c.id), prefix + c.src);
    EXPECT_EQ(YouTubeIdOf(YouTubeSrc(c.id)), c.id);
  }
  // Loading cuts by length, not by content.
  const std::string other = "https://video.example/embed/" + std::string("XYZ") + "0123456789";
  EXPECT_EQ(YouTubeIdOf(other), other.substr(prefix.size(), other.size() - prefix.size() - 10));
  // Nothing left: an empty field, never some real video's id.
  EXPECT_EQ(YouTubeIdOf(""), "");
  // Shorter than the prefix and the ending together, so the cut must not run past the text.
  EXPECT_EQ(YouTubeIdOf("short"), "");
  EXPECT_EQ(YouTubeIdOf(prefix + "   ?version=3"), "");
}

// Only the last extension is dropped, so "a.b.flv" keeps "a.b", and a backslash counts as a folder
// separator too.
TEST(ElementDialogRules, PreviewNameAndMissingSoundText) {
  EXPECT_EQ(VideoPreviewName("/media/clips/intro.mp4", "{AB-12}"), "intro_{AB-12}.jpg");
  EXPECT_EQ(VideoPreviewName("C:\\v\\a.b.flv", "{G}"), "a.b_{G}.jpg");
  EXPECT_EQ(MissingSoundText("/x/a.mp3"), "\"/x/a.mp3\" do not exist.");
}
