#pragma once
// The JBIG2 streams of the corpus's jbig2 folder, pulled out of their PDF files by
// `pdfimages -jbig2` (the embedded stream and, when the image has one, its globals stream).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct JBIG2CorpusStream {
  std::string name;  // the PDF's file name without ".pdf"
  std::filesystem::path pdf;
  std::vector<uint8_t> data;
  std::vector<uint8_t> globals;
};

// Every stream of the corpus folder (pulled once per test program); empty when pdfimages is missing.
const std::vector<JBIG2CorpusStream>& JBIG2CorpusStreams();

// One stream by its PDF's name; none when pdfimages or the file is missing.
std::optional<JBIG2CorpusStream> JBIG2CorpusStreamNamed(const std::string& name);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
