/*
 * Describes the settings document as property tables and moves whole documents between the
 * objects, XML text, files and streams. Each StaticTable lists a class's fields under their
 * element names, and the project's table reaches its part objects through getters, so one walk
 * from the root covers the tree. Loads from a file, a text or a stream end in LoadDocument, which
 * reads into a staged copy and takes it over only on success. Saves all start from SaveToXMLText,
 * which builds and checks the complete text before a byte goes to a file or stream. Parse errors
 * are logged where the text is parsed and read errors in LoadDocument, and both are rethrown.
 */
#include "model/QBProjects.h"

#include <istream>
#include <ostream>

#include "model/NymLog.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::XmlDocument;
using platform::XmlNode;

// The full address with its scheme. TQBText starts with it as its url, next to the shortened
// ProductSiteName as its visible value.
std::string ProductSiteAddress() { return TL_HOME_PAGE; }

// Cuts the address down to display form by dropping everything up to and including "://" and then
// all trailing slashes. The emptiness test in the loop matters because back() on an empty string
// is undefined, and a text of slashes alone ends up empty.
std::string ProductSiteName() {
  std::string name = TL_HOME_PAGE;
  // The 3 is the length of "://". With the scheme "http" the separator is found at position 4, so
  // the first 7 characters go. An address without a scheme is left as it is.
  if (auto scheme = name.find("://"); scheme != std::string::npos) name.erase(0, scheme + 3);
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// Tables, in the order of the settings document.

TQBText::TQBText(TModelNode* owner) : TQBBasicProject(owner), value(ProductSiteName()), url(ProductSiteAddress()) {}

// The quoted names are the element names of the document. Renaming one means that existing
// documents no longer fill that field, while renaming only the C++ member changes nothing on disk.
const TPropertyTable& TQBText::StaticTable() {
  using T = TQBText;
  // Built once, on the first call, and shared by every TQBText. The order of the builder calls is
  // the order in which the elements are written; reading goes by name and does not depend on it.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .WideText("value", &T::value)
                                          .Cardinal("color", &T::color)
                                          .Integer("size", &T::size)
                                          .WideText("font", &T::font)
                                          .Boolean("bold", &T::bold)
                                          .Boolean("italic", &T::italic)
                                          .Boolean("underline", &T::underline)
                                          .Text("url", &T::url)
                                          .Build();
  return table;
}

// The entries resemble those of TQBText, but font is a Text entry here and a WideText one there,
// so lines cannot be copied between the two tables without checking the kind.
const TPropertyTable& TQBPagination::StaticTable() {
  using T = TQBPagination;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .Boolean("usepagination", &T::usepagination)
                                          .Cardinal("color", &T::color)
                                          .Integer("size", &T::size)
                                          .Text("font", &T::font)
                                          .Boolean("bold", &T::bold)
                                          .Boolean("italic", &T::italic)
                                          .Boolean("underline", &T::underline)
                                          .Build();
  return table;
}

// The kind chosen for an entry decides how its text is read. Here pos_ is an Integer and size_ a
// Cardinal: a child element holding 3000000000 gives 0 for pos_, being out of range, but
// 3000000000 for size_.
const TPropertyTable& TQBNavBar::StaticTable() {
  using T = TQBNavBar;
  // A Cardinal above 2147483647 is written in its signed form, so a color of 4294967295 appears in
  // the document as -1 and is read back as 4294967295. Changing color to an Integer entry would
  // turn the unsigned spelling of such values into 0.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .Boolean("usetop", &T::usetop)
                                          .Boolean("usebottom", &T::usebottom)
                                          .Boolean("usefile", &T::usefile)
                                          .Cardinal("color", &T::color)
                                          .WideText("name", &T::name)
                                          .WideText("topfile", &T::topfile)
                                          .WideText("bottomfile", &T::bottomfile)
                                          .Integer("height", &T::height)
                                          .Text("scale9grid", &T::scale9grid)
                                          .Boolean("backgroundrepeat", &T::backgroundrepeat)
                                          .Integer("alpha", &T::alpha)
                                          .Text("anchors_top", &T::anchors_top)
                                          .Text("anchors_bottom", &T::anchors_bottom)
                                          .Integer("left", &T::left)
                                          .Integer("right", &T::right)
                                          .Integer("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// Unlike the Integer alpha of TQBNavBar, alpha is a Double here. A child element with 0.5 or 0,5
// gives one half in this class, while the same text in the navigation bar is no integer and reads
// as 0.
const TPropertyTable& TQBBasicBg::StaticTable() {
  using T = TQBBasicBg;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .Boolean("usefile", &T::usefile)
                                          .Boolean("usegradient", &T::usegradient)
                                          .Text("gradienttype", &T::gradienttype)
                                          .Cardinal("color", &T::color)
                                          .Cardinal("color2", &T::color2)
                                          .WideText("filename", &T::filename)
                                          .WideText("filenamesrc", &T::filenamesrc)
                                          .Boolean("backgroundrepeat", &T::backgroundrepeat)
                                          .Text("scale9grid", &T::scale9grid)
                                          .Text("filltype", &T::filltype)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Double("alpha", &T::alpha)
                                          .Text("anchors", &T::anchors)
                                          .Integer("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// Both pos_ and size_ are Cardinals here, whereas TQBNavBar and TQBBasicBg keep pos_ as an
// Integer. A pos_ of -5 in the document is therefore held as 4294967291 in this class and written
// back as -5.
const TPropertyTable& TQBLogo::StaticTable() {
  using T = TQBLogo;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .Boolean("usefile", &T::usefile)
                                          .WideText("filename", &T::filename)
                                          .Text("position", &T::position)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Text("url", &T::url)
                                          .Cardinal("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// A new entry may go anywhere in the chain as far as reading is concerned, but its place fixes
// where the element appears in saved documents.
const TPropertyTable& TQBToc::StaticTable() {
  using T = TQBToc;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .WideText("filename", &T::filename)
                                          .Cardinal("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// Has the same entries as TQBToc but needs a table of its own, because the member pointers belong
// to one class and cannot be applied to objects of the other.
const TPropertyTable& TQBPreloader::StaticTable() {
  using T = TQBPreloader;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .WideText("filename", &T::filename)
                                          .Cardinal("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// The key entries are plain Integers, so a child element must hold a decimal number: a key name
// such as F5 does not parse and reads as 0 without ending the load.
const TPropertyTable& TQBButtons::StaticTable() {
  using T = TQBButtons;
  // The margins are not symmetrical: lt and lb have an x and a y entry, rt and rb only an x. An
  // element named margin_rt_y matches no property of this table.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .WideText("name", &T::name)
                                          .Integer("margin_lt_x", &T::margin_lt_x)
                                          .Integer("margin_lt_y", &T::margin_lt_y)
                                          .Integer("margin_lb_x", &T::margin_lb_x)
                                          .Integer("margin_lb_y", &T::margin_lb_y)
                                          .Integer("margin_rt_x", &T::margin_rt_x)
                                          .Integer("margin_rb_x", &T::margin_rb_x)
                                          .Boolean("firstpage", &T::firstpage)
                                          .Boolean("previous", &T::previous)
                                          .Boolean("play", &T::play)
                                          .Boolean("thumbnail", &T::thumbnail)
                                          .Boolean("fullscreen", &T::fullscreen)
                                          .Boolean("music", &T::music)
                                          .Boolean("print", &T::print)
                                          .Boolean("toc", &T::toc)
                                          .Boolean("zoomin", &T::zoomin)
                                          .Boolean("zoombar", &T::zoombar)
                                          .Boolean("share", &T::share)
                                          .Boolean("download", &T::download)
                                          .Boolean("bookmarks", &T::bookmarks)
                                          .Boolean("email", &T::email)
                                          .Boolean("search", &T::search)
                                          .Boolean("searchbox", &T::searchbox)
                                          .Boolean("usekey", &T::usekey)
                                          .Integer("keyfullscreen", &T::keyfullscreen)
                                          .Integer("keyprevpage", &T::keyprevpage)
                                          .Integer("keynextpage", &T::keynextpage)
                                          .Integer("keyfirstpage", &T::keyfirstpage)
                                          .Integer("keylastpage", &T::keylastpage)
                                          .Integer("keyzoomin", &T::keyzoomin)
                                          .Integer("keyzoomout", &T::keyzoomout)
                                          .Cardinal("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// All of its own entries are Booleans, the one kind of scalar here whose bad text is not replaced
// by a default. A child element holding 1 or yes instead of True or False ends the load of the
// whole document.
const TPropertyTable& TQBSettings::StaticTable() {
  using T = TQBSettings;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .Boolean("genmobile", &T::genmobile)
                                          .Boolean("genthumbnail", &T::genthumbnail)
                                          .Boolean("extractpdflink", &T::extractpdflink)
                                          .Boolean("extracttoc", &T::extracttoc)
                                          .Build();
  return table;
}

// Creates every part object up front with the project as its owner. The table's getters return
// these pointers, so a part added to the table must also be made here, or a walk would meet a null
// object.
TQBProject::TQBProject(TModelNode* owner)
    : TQBBasicProject(owner),
      title_(std::make_unique<TQBText>(this)),
      pagination_(std::make_unique<TQBPagination>(this)),
      navbar_(std::make_unique<TQBNavBar>(this)),
      navbtn_(std::make_unique<TQBButtons>(this)),
      background_(std::make_unique<TQBBackground>(this)),
      preloader_(std::make_unique<TQBPreloader>(this)),
      logo_(std::make_unique<TQBLogo>(this)),
      toc_(std::make_unique<TQBToc>(this)),
      settings_(std::make_unique<TQBSettings>(this)) {}

// The root table of the document. Its Object entries are where the walk descends into the parts,
// each of which is saved and loaded through its own table under the element name given here.
const TPropertyTable& TQBProject::StaticTable() {
  using T = TQBProject;
  // Three details to keep when editing this chain. The getters lend a raw pointer while the
  // project keeps ownership through its unique_ptr. The part objects stand between the scalars
  // because their position sets the element order. And videoskincolor is an Int64, unlike the
  // Cardinal spinecolor, so the wrap to 32 bits does not apply to it: a child element with -1
  // stays -1 there but becomes 4294967295 in spinecolor.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TQBBasicProject::StaticTable())
                                          .Integer("booksizetype", &T::booksizetype)
                                          .Integer("swfwd", &T::swfwd)
                                          .Integer("swfht", &T::swfht)
                                          .WideText("templatename", &T::templatename)
                                          .WideText("videoskin", &T::videoskin)
                                          .Int64("videoskincolor", &T::videoskincolor)
                                          .Integer("pagewidth", &T::pagewidth)
                                          .Integer("pageheight", &T::pageheight)
                                          .Object("title", [](T& o) { return o.title_.get(); })
                                          .Object("pagination", [](T& o) { return o.pagination_.get(); })
                                          .Boolean("right2left", &T::right2left)
                                          .Boolean("hardcover", &T::hardcover)
                                          .Boolean("hardpage", &T::hardpage)
                                          .Double("pagethickness", &T::pagethickness)
                                          .Double("spinecurvature", &T::spinecurvature)
                                          .Cardinal("spinecolor", &T::spinecolor)
                                          .Text("gaaccount", &T::gaaccount)
                                          .Boolean("landscape", &T::landscape)
                                          .Boolean("canclose", &T::canclose)
                                          .Boolean("centercovor", &T::centercovor)
                                          .Object("navbar", [](T& o) { return o.navbar_.get(); })
                                          .Object("navbtn", [](T& o) { return o.navbtn_.get(); })
                                          .Object("background", [](T& o) { return o.background_.get(); })
                                          .Boolean("usepassword", &T::usepassword)
                                          .Text("password", &T::password)
                                          .Integer("pwstart", &T::pwstart)
                                          .Double("dragspeed", &T::dragspeed)
                                          .Text("dragarea", &T::dragarea)
                                          .Text("dragrange", &T::dragrange)
                                          .Double("slidedelay", &T::slidedelay)
                                          .Boolean("sliderepeat", &T::sliderepeat)
                                          .Boolean("slidestart", &T::slidestart)
                                          .Boolean("handcursor", &T::handcursor)
                                          .Text("layoutfile", &T::layoutfile)
                                          .Object("preloader", [](T& o) { return o.preloader_.get(); })
                                          .Object("logo", [](T& o) { return o.logo_.get(); })
                                          .Object("toc", [](T& o) { return o.toc_.get(); })
                                          .Boolean("bgsound", &T::bgsound)
                                          .Boolean("pagesound", &T::pagesound)
                                          .Integer("maxloaded", &T::maxloaded)
                                          .Boolean("cornerhint", &T::cornerhint)
                                          .Boolean("reflection", &T::reflection)
                                          .Double("reflectionalpha", &T::reflectionalpha)
                                          .Boolean("reflectionfade", &T::reflectionfade)
                                          .Integer("reflectionoffset", &T::reflectionoffset)
                                          .Text("zoomsnap", &T::zoomsnap)
                                          .Double("zoomminscale", &T::zoomminscale)
                                          .Boolean("zoomdoubleclick", &T::zoomdoubleclick)
                                          .Boolean("useminfixzoom", &T::useminfixzoom)
                                          .Cardinal("pos_bookinfo_", &T::pos_bookinfo_)
                                          .Cardinal("size_bookinfo_", &T::size_bookinfo_)
                                          .Cardinal("pos_mag_", &T::pos_mag_)
                                          .Cardinal("size_mag_", &T::size_mag_)
                                          .Cardinal("pos_toolbar_", &T::pos_toolbar_)
                                          .Cardinal("size_toolbar_", &T::size_toolbar_)
                                          .Cardinal("pos_input_", &T::pos_input_)
                                          .Cardinal("size_input_", &T::size_input_)
                                          .Cardinal("pos_vs_", &T::pos_vs_)
                                          .Cardinal("size_vs_", &T::size_vs_)
                                          .Cardinal("pos_thumbswf_", &T::pos_thumbswf_)
                                          .Cardinal("size_thumbswf_", &T::size_thumbswf_)
                                          .Boolean("fullscreenopened", &T::fullscreenopened)
                                          .Integer("marginleft", &T::marginleft)
                                          .Integer("marginright", &T::marginright)
                                          .Integer("margintop", &T::margintop)
                                          .Integer("marginbottom", &T::marginbottom)
                                          .Boolean("minimode", &T::minimode)
                                          .Integer("miniwidth", &T::miniwidth)
                                          .Integer("miniheight", &T::miniheight)
                                          .WideText("tag_title", &T::tag_title)
                                          .WideText("tag_keywords", &T::tag_keywords)
                                          .WideText("tag_description", &T::tag_description)
                                          .WideText("tag_generator", &T::tag_generator)
                                          .WideText("exetitle", &T::exetitle)
                                          .Object("settings", [](T& o) { return o.settings_.get(); })
                                          .Build();
  return table;
}

// Overwrites these three fields and leaves the others alone. Called before a load, it supplies
// values that the document may replace; called after one, it discards what the document said about
// them.
void TQBProject::UsePlayerDefaults() {
  pagethickness = 0.3;
  reflection = true;
  // The field is a Text entry in the table, so the number is given as a string.
  zoomsnap = "3";
}

// Documents

void TQBProject::LoadDocument(const XmlDocument& doc, const std::string& source) {
  // Read into a copy and take it over only when the whole document was read, so a bad value never
  // leaves the settings half old, half new.
  try {
    // A complete project with its own part objects, so nothing read into it can touch the live
    // ones.
    TQBProject staged;
    // A document need not name every property. Starting from the current values means that one
    // holding only pagewidth changes pagewidth and leaves the rest as it was; without this copy,
    // the missing ones would be reset to the constructor's defaults.
    staged.Assign(*this);
    // A fresh context for each load, so that the item budget and depth used by an earlier document
    // do not count against this one.
    TXmlReadContext context;
    staged.LoadFromXML(doc.Root(), context);
    // Reached only when the whole document was read. The copy fills the existing part objects
    // instead of replacing them, so pointers to them held elsewhere stay valid.
    Assign(staged);
  } catch (const std::exception& error) {
    WriteLog("Error on loading the project settings from " + platform::ToSlashes(source) + ": " + error.what());
    // Rethrows the original exception with its type intact. The log entry is additional; the
    // caller still has to handle the failure.
    throw;
  }
}

// Only the parsing is inside the try block. LoadDocument logs its own failures, so calling it in
// there would put the same error in the log twice.
void TQBProject::LoadFromFile(const std::filesystem::path& fileName) {
  XmlDocument doc;
  try {
    // A missing or malformed file fails here, before any property is read, and the current
    // settings stay as they were.
    doc = XmlDocument::LoadFromFile(fileName);
  } catch (const std::exception& error) {
    WriteLog("Error on loading the project settings from " + fileName.string() + ": " + error.what());
    throw;
  }
  // The path is passed only to name the source in log messages; the file is not opened again.
  LoadDocument(doc, fileName.string());
}

// Follows the same split as LoadFromFile: parse errors are logged here, errors in the values by
// LoadDocument. The source is a label for messages and need not be a path.
void TQBProject::LoadFromXMLText(std::string_view text, std::string_view source) {
  XmlDocument doc;
  try {
    doc = XmlDocument::Parse(text, source);
  } catch (const std::exception& error) {
    WriteLog("Error on loading the project settings from " + std::string(source) + ": " + error.what());
    throw;
  }
  // LoadDocument takes a std::string, so the view is copied into one that lives until the call
  // returns.
  LoadDocument(doc, std::string(source));
}

void TQBProject::LoadFromStream(std::istream& stream) {
  // The stream is read into memory as a whole before parsing. A failure in this step goes straight
  // to the caller, since the logging starts in LoadFromXMLText.
  const std::string text = platform::ReadXmlText(stream, "project settings stream");
  LoadFromXMLText(text, "project settings stream");
}

// The single place where the document is built. SaveToFile and SaveToStream both use its result,
// so they produce the same bytes for the same settings.
std::string TQBProject::SaveToXMLText() const {
  XmlDocument doc;
  // CreateRoot supplies the element, and SaveToXML fills it with one child per table entry. The
  // loaders hand doc.Root() to LoadFromXML without comparing its name.
  SaveToXML(doc.CreateRoot("project"));
  std::string text = doc.SaveToString(platform::kXmlFile);
  // Needs the finished text, because it checks the size as well as the number of list items. It
  // raises instead of returning, so no caller receives a document that the loaders would refuse
  // for its size.
  CheckWritableDocument(*this, text, "project settings");
  return text;
}

void TQBProject::SaveToFile(const std::filesystem::path& fileName) const {
  // The argument is evaluated before WriteFileBytes is entered. If building or checking the text
  // raises, the file has not been touched and keeps its earlier content.
  platform::WriteFileBytes(fileName, SaveToXMLText());
}

void TQBProject::SaveToStream(std::ostream& stream) const {
  // Built in full first, so a failure while making the document leaves the stream without a
  // partial one.
  const std::string text = SaveToXMLText();
  // Written by length, not as a C string. The cast is needed because write takes a signed count
  // while size() is unsigned.
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Standard streams record a failed write in their state and by default do not throw, so it is
  // turned into an exception here. A stream that had already failed before the call is reported in
  // the same way.
  if (!stream) throw platform::IOError("Cannot write the project settings to the stream");
}
