#pragma once
// A movie made to show one frame of another: the still of an SWF page is a given frame of the movie,
// and the player that draws it (Ruffle) has no way to be sent there from outside.
#include <optional>
#include <string>

struct TSWFFrameMovie {
  std::string movie;  // an uncompressed ("FWS") movie
  // The movie tells when it stands at the frame: it traces kSWFFrameReport (a player's page reads
  // what a movie traces without letting it reach the page's script).
  bool reportsFrame = false;
};

// What a frame movie traces once it shows its frame.
inline constexpr const char* kSWFFrameReport = "turnleaf_frame";

// The movie `swf` (an "FWS" or "CWS" movie's bytes) made to show frame `frame` (0-based, held to its
// last frame) and stay there. A movie of ActionScript 1 or 2 does so by actions of its own first
// frame: go to that frame, stop, and trace the report (reportsFrame), as the player would go there. A
// movie of ActionScript 3 has its timeline up to that frame gathered into its one frame. None for what
// cannot be read (damaged, or compressed otherwise than with zlib).
std::optional<TSWFFrameMovie> MakeSWFFrameMovie(const std::string& swf, int frame);

// The ActionScript 1 bytecode a frame movie's first frame runs: the report traced at every frame from
// then on, a goto to `frame` (0-based), a stop, the report.
std::string SWFFrameActions(int frame);
