#pragma once
// The key numbers under which TPDFAnnots (and the facade's annotation queries) keep the values of one
// annotation. The numbers are part of the facade's interface and never change.
#include <cstdint>

namespace TPDFAnnotKey {
constexpr int32_t kSubtype = 101;   // text: /Subtype
constexpr int32_t kContents = 102;  // text: /Contents
constexpr int32_t kName = 103;      // text: /NM
constexpr int32_t kModified = 104;  // text: /M
constexpr int32_t kLeft = 105;      // number: the rectangle, in the facade's unit and corner
constexpr int32_t kTop = 106;
constexpr int32_t kWidth = 107;
constexpr int32_t kHeight = 108;
constexpr int32_t kFlags = 109;              // integer: /F
constexpr int32_t kTitle = 110;              // text: /T
constexpr int32_t kURI = 111;                // text: a URI action's /URI
constexpr int32_t kActionType = 112;         // text: the action's /S
constexpr int32_t kLaunchWindowsFile = 113;  // text: a Launch action's /Win /F
constexpr int32_t kLaunchFile = 114;         // text: a Launch action's /F /F
constexpr int32_t kRemoteFile = 115;         // text: a GoToR action's file
constexpr int32_t kRemotePage = 116;         // integer: a GoToR action's page, 1-based
constexpr int32_t kColorSpace = 118;         // text: "Gray", "RGB" or "CMYK" after /C
constexpr int32_t kGray = 119;               // number: the /C components
constexpr int32_t kRed = 120;
constexpr int32_t kGreen = 121;
constexpr int32_t kBlue = 122;
constexpr int32_t kCyan = 123;
constexpr int32_t kMagenta = 124;
constexpr int32_t kYellow = 125;
constexpr int32_t kBlack = 126;
constexpr int32_t kSubject = 127;            // text: /Subj
constexpr int32_t kInReplyTo = 128;          // integer: 1-based index of the /IRT annotation, 0 when none
constexpr int32_t kLaunchUnicodeFile = 129;  // text: a Launch action's /F /UF
constexpr int32_t kRemoteUnicodeFile = 130;  // text: a GoToR action's /F /UF
constexpr int32_t kTargetPage = 131;         // integer: a GoTo action's page in this document
constexpr int32_t kBorderWidth = 132;        // number: /BS /W
}  // namespace TPDFAnnotKey
