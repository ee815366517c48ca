#pragma once
// The mobile variant's description of a book: F\res\mobile\properties.xml (the TMobileProject tree)
// and its JSON form properties.json, which the mobile viewer reads (mapping: XmlToJson.h, with the
// model's lists "children", "elements", "links" and "urls" as arrays).
#include <set>
#include <string>

class TMBook;
class TQBProject;
class TMobileProject;
class TtocData;

// The element names of properties.xml whose children form a list.
const std::set<std::string>& MobileListNames();

// The working book's toc.xml (when it exists) as the children of TocData. A file that cannot be read
// is logged and leaves TocData without children.
void ReadTocXml(TtocData& TocData);

// Fills a fresh tree from the book and the settings: the table of contents (page 1 at the root), the
// page size and colours, the visible tools, and per page of chapter 0 its links and the links of its
// interactive elements (a video image's source, or a non-empty web address).
void FillMobileProperties(TMobileProject& Mobile, const TMBook& Book, const TQBProject& Project);

// Writes F\res\mobile\properties.xml and properties.json. False when either could not be written
// (logged; for the JSON as "Error: Failed to save json file.").
bool BuildMobileProperties(const std::string& F, const TMBook& Book, const TQBProject& Project);
