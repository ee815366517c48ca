#pragma once
// The look and settings of a book: stage and page size, page-flip options, title text, page-number
// style, navigation bar, toolbar buttons, background, logo, preloader, table-of-contents file,
// password, HTML tags, import and output switches, and where each stored file lies in the project
// container. TQBProject is the root; each group is a part object it owns for its whole life.
// Every property is public and its table entry is a plain store, so a new member added to a table
// is saved, loaded and copied with no other change. The member order in each table is the order of
// the settings document.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "model/MBasicObject.h"
#include "model/QBBaiscProject.h"

// The title text.
class TQBText : public TQBBasicProject {
 public:
  explicit TQBText(TModelNode* owner);
  TL_MODEL_CLASS(TQBText)

  std::string value;
  uint32_t color = 0x00FFFFFF;
  int32_t size = 12;
  std::string font = "Tahoma";
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string url;
};

// The style of the page numbers.
class TQBPagination : public TQBBasicProject {
 public:
  explicit TQBPagination(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBPagination)

  bool usepagination = true;
  uint32_t color = 0x00FFFFFF;
  int32_t size = 12;
  std::string font = "Tahoma";
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// The navigation bar.
class TQBNavBar : public TQBBasicProject {
 public:
  explicit TQBNavBar(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBNavBar)

  bool usetop = true;
  bool usebottom = true;
  bool usefile = true;
  uint32_t color = 0x00333333;
  std::string name;
  std::string topfile;
  std::string bottomfile;
  int32_t height = 45;
  std::string scale9grid = "15,1,85,34";
  bool backgroundrepeat = false;
  int32_t alpha = 100;
  std::string anchors_top = "0,0,pw";
  std::string anchors_bottom = "0,ph-h,pw";
  int32_t left = 0;
  int32_t right = 0;
  int32_t pos_ = 0;  // signed here, unlike the other parts' pos_
  uint32_t size_ = 0;
};

class TQBBasicBg : public TQBBasicProject {
 public:
  explicit TQBBasicBg(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBBasicBg)

  bool usefile = false;
  bool usegradient = false;
  std::string gradienttype = "radial";
  uint32_t color = 0;
  uint32_t color2 = 0x00999999;
  std::string filename;
  std::string filenamesrc;
  bool backgroundrepeat = false;
  std::string scale9grid;
  std::string filltype;
  int32_t width = 0;
  int32_t height = 0;
  double alpha = 1;
  std::string anchors;
  int32_t pos_ = 0;
  uint32_t size_ = 0;
};

// The book's background.
class TQBBackground : public TQBBasicBg {
 public:
  explicit TQBBackground(TModelNode* owner) : TQBBasicBg(owner) {}
  const char* ClassName() const override { return "TQBBackground"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override {
    return std::make_unique<TQBBackground>(owner);
  }
};

class TQBLogo : public TQBBasicProject {
 public:
  explicit TQBLogo(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBLogo)

  bool usefile = false;
  std::string filename;
  std::string position = "logo_left_bottom";
  int32_t width = 0;
  int32_t height = 0;
  std::string url;
  uint32_t pos_ = 0;
  uint32_t size_ = 0;
};

// The table-of-contents file.
class TQBToc : public TQBBasicProject {
 public:
  explicit TQBToc(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBToc)

  std::string filename;
  uint32_t pos_ = 0;
  uint32_t size_ = 0;
};

class TQBPreloader : public TQBBasicProject {
 public:
  explicit TQBPreloader(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBPreloader)

  std::string filename;
  uint32_t pos_ = 0;
  uint32_t size_ = 0;
};

// The toolbar buttons, their margins and hot keys (Windows virtual-key codes).
class TQBButtons : public TQBBasicProject {
 public:
  explicit TQBButtons(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBButtons)

  std::string name;
  int32_t margin_lt_x = 5;
  int32_t margin_lt_y = 8;
  int32_t margin_lb_x = 5;
  int32_t margin_lb_y = 8;
  int32_t margin_rt_x = 5;
  int32_t margin_rb_x = 5;
  bool firstpage = true;
  bool previous = true;
  bool play = true;
  bool thumbnail = true;
  bool fullscreen = true;
  bool music = true;
  bool print = true;
  bool toc = true;
  bool zoomin = true;
  bool zoombar = true;
  bool share = true;
  bool download = false;
  bool bookmarks = true;
  bool email = true;
  bool search = false;
  bool searchbox = true;
  bool usekey = true;
  int32_t keyfullscreen = 122;  // F11
  int32_t keyprevpage = 37;     // Left
  int32_t keynextpage = 39;     // Right
  int32_t keyfirstpage = 36;    // Home
  int32_t keylastpage = 35;     // End
  int32_t keyzoomin = 38;       // Up
  int32_t keyzoomout = 40;      // Down
  uint32_t pos_ = 0;
  uint32_t size_ = 0;
};

// The import and output switches.
class TQBSettings : public TQBBasicProject {
 public:
  explicit TQBSettings(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBSettings)

  bool genmobile = true;
  bool genthumbnail = true;
  bool extractpdflink = true;
  bool extracttoc = true;
};

class TQBProject : public TQBBasicProject {
 public:
  explicit TQBProject(TModelNode* owner = nullptr);
  TL_MODEL_CLASS(TQBProject)

  // The settings document (file form: declaration, indented). All raise on failure: IOError when a
  // file cannot be read or written, XmlError when the document is malformed, ConvertError or
  // std::runtime_error when a value cannot be taken. A failed load leaves the object as it was.
  void LoadFromFile(const std::filesystem::path& fileName);
  void LoadFromStream(std::istream& stream);
  void LoadFromXMLText(std::string_view text, std::string_view source = "project settings");
  void SaveToFile(const std::filesystem::path& fileName) const;
  void SaveToStream(std::ostream& stream) const;
  std::string SaveToXMLText() const;

  // The .vq file the project was last opened from or saved as; empty when it has none. Neither saved
  // nor copied by Assign.
  const std::string& ProjectFile() const { return projectFile_; }
  void SetProjectFile(std::string path) { projectFile_ = std::move(path); }

  // The player reads the settings with a few other defaults for elements a document lacks.
  void UsePlayerDefaults();

  TQBText& title() const { return *title_; }
  TQBPagination& pagination() const { return *pagination_; }
  TQBNavBar& navbar() const { return *navbar_; }
  TQBButtons& navbtn() const { return *navbtn_; }
  TQBBackground& background() const { return *background_; }
  TQBPreloader& preloader() const { return *preloader_; }
  TQBLogo& logo() const { return *logo_; }
  TQBToc& toc() const { return *toc_; }
  TQBSettings& settings() const { return *settings_; }

  // 1 auto (fitted into 800 x 800), 2 half the width of the first page, 3 pagewidth x pageheight.
  int32_t booksizetype = 1;
  int32_t swfwd = 900;
  int32_t swfht = 600;
  std::string templatename;
  std::string videoskin = "01";
  int64_t videoskincolor = 3425907507;  // 0xCC333333: alpha above the colour
  int32_t pagewidth = 0;
  int32_t pageheight = 0;
  bool right2left = false;
  bool hardcover = false;
  bool hardpage = false;
  double pagethickness = 0.2;
  double spinecurvature = -0.5;
  uint32_t spinecolor = 0x00CCCCCC;
  std::string gaaccount;
  bool landscape = false;
  bool canclose = true;
  bool centercovor = true;
  bool usepassword = false;
  std::string password;
  int32_t pwstart = 1;
  double dragspeed = 0.5;
  std::string dragarea = "top,middle,bottom";
  std::string dragrange = "auto";
  double slidedelay = 3;
  bool sliderepeat = false;
  bool slidestart = false;
  bool handcursor = false;
  std::string layoutfile;
  bool bgsound = true;
  bool pagesound = true;
  int32_t maxloaded = 30;
  bool cornerhint = true;
  bool reflection = false;
  double reflectionalpha = 0.25;
  bool reflectionfade = false;
  int32_t reflectionoffset = 0;
  std::string zoomsnap = "1,3,5";
  double zoomminscale = 0.1;
  bool zoomdoubleclick = false;
  bool useminfixzoom = true;
  // Container blocks only a published EXE carries: where each ends and how long it is (0: none).
  uint32_t pos_bookinfo_ = 0;
  uint32_t size_bookinfo_ = 0;
  uint32_t pos_mag_ = 0;
  uint32_t size_mag_ = 0;
  uint32_t pos_toolbar_ = 0;
  uint32_t size_toolbar_ = 0;
  uint32_t pos_input_ = 0;
  uint32_t size_input_ = 0;
  uint32_t pos_vs_ = 0;
  uint32_t size_vs_ = 0;
  uint32_t pos_thumbswf_ = 0;
  uint32_t size_thumbswf_ = 0;
  bool fullscreenopened = false;
  int32_t marginleft = 20;
  int32_t marginright = 20;
  int32_t margintop = 70;
  int32_t marginbottom = 75;
  bool minimode = true;
  int32_t miniwidth = 400;
  int32_t miniheight = 300;
  std::string tag_title = "Turnleaf";
  std::string tag_keywords;
  std::string tag_description;
  std::string tag_generator;
  std::string exetitle = "Flash Player";

 private:
  void LoadDocument(const platform::XmlDocument& doc, const std::string& source);

  std::unique_ptr<TQBText> title_;
  std::unique_ptr<TQBPagination> pagination_;
  std::unique_ptr<TQBNavBar> navbar_;
  std::unique_ptr<TQBButtons> navbtn_;
  std::unique_ptr<TQBBackground> background_;
  std::unique_ptr<TQBPreloader> preloader_;
  std::unique_ptr<TQBLogo> logo_;
  std::unique_ptr<TQBToc> toc_;
  std::unique_ptr<TQBSettings> settings_;
  std::string projectFile_;
};

// The default title text: the product's web site name and address.
std::string ProductSiteName();
std::string ProductSiteAddress();
