#include "model/SWFFrameMovie.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "model/SWFStreamReader.h"
#include "platform/errors.h"

namespace {

enum : unsigned { kEnd = 0, kShowFrame = 1, kDoAction = 12, kFileAttributes = 69 };

struct Tag {
  unsigned code;
  size_t start;  // the tag's header
  size_t end;    // after its data
  size_t data;   // its data
};

// The tags of a movie's body, up to its End tag; empty when a length runs past the end.
std::vector<Tag> Tags(const std::string& body) {
  std::vector<Tag> tags;
  size_t at = 0;
  while (at + 2 <= body.size()) {
    const unsigned word = uint8_t(body[at]) | unsigned(uint8_t(body[at + 1])) << 8;
    Tag tag{word >> 6, at, 0, at + 2};
    size_t length = word & 0x3F;
    if (length == 0x3F) {
      if (at + 6 > body.size()) return {};
      length = uint8_t(body[at + 2]) | size_t(uint8_t(body[at + 3])) << 8 | size_t(uint8_t(body[at + 4])) << 16 |
               size_t(uint8_t(body[at + 5])) << 24;
      tag.data = at + 6;
    }
    if (length > body.size() - tag.data) return {};
    tag.end = tag.data + length;
    tags.push_back(tag);
    if (tag.code == kEnd) break;
    at = tag.end;
  }
  return tags;
}

// A tag: short form below 63 bytes of data, long form (a 32-bit length) from there.
std::string MakeTag(unsigned code, const std::string& data) {
  const size_t length = data.size();
  const unsigned word = code << 6 | unsigned(length < 0x3F ? length : 0x3F);
  std::string tag{char(word & 0xFF), char(word >> 8)};
  if (length >= 0x3F)
    for (int i = 0; i < 4; ++i) tag += char((length >> (8 * i)) & 0xFF);
  return tag + data;
}

std::string Push(const std::string& text) {  // ActionPush of one string
  const std::string pushed = std::string(1, '\0') + text + '\0';
  return std::string{char(0x96), char(pushed.size() & 0xFF), char(pushed.size() >> 8)} + pushed;
}

}  // namespace

std::string SWFFrameActions(int frame) {
  const std::string report = Push(kSWFFrameReport) + char(0x26);  // ActionTrace
  std::string actions;
  // this.onEnterFrame = function () { trace(report); }: the report comes again at every frame the
  // player runs, so a page that starts listening late still hears it (movies of version 6 and later).
  actions += Push("this") + char(0x1C);  // ActionGetVariable
  actions += Push("onEnterFrame");
  actions += {char(0x9B), 5, 0, 0, 0, 0, char(report.size()), 0};  // ActionDefineFunction: no name, no parameters
  actions += report;
  actions += char(0x4F);                                                         // ActionSetMember
  actions += {char(0x81), 2, 0, char(frame & 0xFF), char((frame >> 8) & 0xFF)};  // ActionGotoFrame
  actions += char(0x07);                                                         // ActionStop
  actions += report;
  actions += char(0x00);  // ActionEnd
  return actions;
}

namespace {}  // namespace

std::optional<TSWFFrameMovie> MakeSWFFrameMovie(const std::string& swf, int frame) {
  TSWFStreamReader reader;
  try {
    std::istringstream in(swf);
    reader.LoadFromStream(in);
  } catch (const platform::IOError&) {
    return std::nullopt;
  }
  if (!reader.Loaded()) return std::nullopt;
  std::string& body = reader.GetBody();
  const std::vector<Tag> tags = Tags(body);
  std::vector<size_t> shows;
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i].code == kShowFrame) shows.push_back(i);
  if (shows.empty()) return std::nullopt;
  const size_t target = size_t(std::clamp(frame, 0, int(shows.size()) - 1));
  const bool actionScript3 = !tags.empty() && tags[0].code == kFileAttributes && tags[0].end > tags[0].data &&
                             (uint8_t(body[tags[0].data]) & 0x08);
  TSWFFrameMovie result;
  std::string out;
  if (!actionScript3) {
    // The actions close the first frame, after its own: a goto of the movie's first frame (an intro
    // skipped) does not undo them.
    const size_t first = tags[shows[0]].start;
    out = body.substr(0, first) + MakeTag(kDoAction, SWFFrameActions(int(target))) + body.substr(first);
    result.reportsFrame = true;
  } else {
    // Every tag up to the frame's end, without the frame ends before it, and End.
    for (size_t i = 0; i <= shows[target]; ++i)
      if (tags[i].code != kShowFrame || i == shows[target])
        out += body.substr(tags[i].start, tags[i].end - tags[i].start);
    out += MakeTag(kEnd, "");
    reader.SetFrameCount(1);
  }
  body = std::move(out);
  reader.SetCompressed(false);
  std::ostringstream written;
  reader.SaveToStream(written);
  result.movie = written.str();
  return result;
}
