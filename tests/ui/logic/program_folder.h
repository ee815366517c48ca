#pragma once
// The program folder of a test: the staged resource tree in this process's TURNLEAF_HOME, an empty
// working folder and a fresh log.
#include <filesystem>
#include <string>

namespace logictest {

// Copies the staged res/ into the program folder (unless it is there), deletes Temp/ and starts the log.
void MakeProgramFolder();

// The native path of a file of the working book (relative to Temp/files/, "/"-separated).
std::filesystem::path Work(const std::string& relative);
// The native path of a file of the program folder.
std::filesystem::path Program(const std::string& relative);

std::string LogText();

// A picture file of that size (format by extension), one plain colour.
void WritePicture(const std::filesystem::path& file, int width, int height);

// xmllint's verdict on a file; true when it is well-formed XML. A missing xmllint is a failure, told
// in *output.
bool XmlLintAccepts(const std::filesystem::path& file, std::string* output = nullptr);

}  // namespace logictest
