#pragma once
// What the import does with the pages of a PDF when its converter fails, for the harnesses that make
// or take whole documents: the document loaded, its first pages drawn at a low resolution and their
// text extracted, plain and through the renderer. Linking it in also gives the harness its
// LLVMFuzzerInitialize, which registers the renderer and the test fonts.
#include <string>
#include <string_view>

namespace fuzz {

// Loads the document and draws and reads up to `pages` of its pages.
void DrawAndReadPages(std::string document, int pages);

// A one-page document showing the codes 0 to 127, of one or two bytes (`codeBytes`), in font /F1,
// filled and as a clip: `font` is the font's dictionary, which names its descriptor as 6 0 R; the descriptor holds
// the font program under `fileKey` as 7 0 R, a stream with the further entries given.
std::string FontPage(const std::string& font, const std::string& fileKey, std::string_view program,
                     const std::string& programEntries, int codeBytes);

}  // namespace fuzz
