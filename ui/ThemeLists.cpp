/*
 * Builds the picture lists and turns a user's pick into a change of the project, reported through
 * the callbacks the owner sets. Every filled list has a vector of items in row order, so a row
 * number is also the index of its item. While selecting_ is true the change handlers do nothing,
 * which keeps filling and selecting by code from counting as a user's choice. Layouts, button
 * styles and preloaders are stored through Choice; a theme is applied from its file by
 * PVThemeImageSelect. Project must be set before the default theme or a stored choice is selected.
 */
#include "ui/ThemeLists.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {
QListWidget* PictureList(const char* name, QSize icon) {
  auto* list = new QListWidget;
  list->setObjectName(QString::fromLatin1(name));
  list->setViewMode(QListView::IconMode);
  list->setMovement(QListView::Static);
  list->setResizeMode(QListView::Adjust);
  list->setIconSize(icon);
  // Leaves 60 pixels beyond the picture, so a 90 pixel icon gives a list at least 150 high.
  list->setMinimumHeight(icon.height() + 60);
  return list;
}
}  // namespace

TThemeLists::TThemeLists(QObject* owner) : QObject(owner) {
  // The face and the four lists outside it are made without a parent; the window they are placed
  // in becomes their owner.
  themeFace_ = new QWidget;
  auto* column = new QVBoxLayout(themeFace_);
  column->setContentsMargins(0, 0, 0, 0);
  cbxCategory = new QComboBox(themeFace_);
  cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
  PVTheme = PictureList("PVTheme", QSize(120, 90));
  column->addWidget(cbxCategory);
  column->addWidget(PVTheme, 1);
  pvButtonLayout = PictureList("pvButtonLayout", QSize(115, 86));
  pvNavBtn = PictureList("pvNavBtn", QSize(115, 40));
  PVPreloader = PictureList("PVPreloader", QSize(80, 60));
  pvThumbStyle = PictureList("pvThumbStyle", QSize(115, 86));
  pmThumbSize = new QMenu(PVTheme);
  pmThumbSize->setObjectName(QStringLiteral("pmThumbSize"));
  mi120x90 = pmThumbSize->addAction(QStringLiteral("120x120"));
  mi120x90->setObjectName(QStringLiteral("mi120x90"));
  mi240x180 = pmThumbSize->addAction(QStringLiteral("240x240"));
  mi240x180->setObjectName(QStringLiteral("mi240x180"));
  connect(mi120x90, &QAction::triggered, this, [this] { mi120x90Click(); });
  connect(mi240x180, &QAction::triggered, this, [this] { mi240x180Click(); });
  // Both lists open the same menu. Which of them a click resizes is decided in ThumbSize, not by
  // where the menu was opened.
  for (QListWidget* list : {PVTheme, pvButtonLayout}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling list reports the position relative to its viewport, so the viewport has to map
    // it to the screen.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { pmThumbSize->popup(list->viewport()->mapToGlobal(at)); });
  }
  connect(cbxCategory, &QComboBox::currentIndexChanged, this, [this] {
    if (!selecting_) cbxCategoryChange();
  });
  connect(PVTheme, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selecting_) PVThemeImageSelect();
  });
  // This list and the preloaders show pictures, while the project stores the file that belongs to
  // the picture; hence the conversion of item.file. A button style is stored by name.
  connect(pvButtonLayout, &QListWidget::itemSelectionChanged, this, [this] {
    Choice(pvButtonLayout, [this](const TPictureItem& item) { Project().layoutfile = LayoutFileOfPicture(item.file); });
  });
  connect(pvNavBtn, &QListWidget::itemSelectionChanged, this,
          [this] { Choice(pvNavBtn, [this](const TPictureItem& item) { Project().navbtn().name = item.name; }); });
  connect(PVPreloader, &QListWidget::itemSelectionChanged, this, [this] {
    Choice(PVPreloader,
           [this](const TPictureItem& item) { Project().preloader().filename = PreloaderFileOfPicture(item.file); });
  });
}

QWidget* TThemeLists::ThemeFace() { return themeFace_; }

void TThemeLists::Fill(QListWidget* list, const std::vector<TPictureItem>& items, std::vector<TPictureItem>& kept) {
  // Clearing a list with a selection emits a selection change, which would otherwise be handled as
  // a pick.
  selecting_ = true;
  kept = items;
  list->clear();
  for (const TPictureItem& item : items)
    new QListWidgetItem(QIcon(QString::fromStdString(platform::ToNativePath(item.file).string())),
                        QString::fromStdString(item.name), list);
  selecting_ = false;
}

// An index outside the list, such as -1 for a picture not found, leaves the present selection
// alone.
void TThemeLists::Select(QListWidget* list, int index) {
  if (index < 0 || index >= list->count()) return;
  selecting_ = true;
  list->setCurrentRow(index);
  selecting_ = false;
}

void TThemeLists::Choice(QListWidget* list, const std::function<void(const TPictureItem&)>& store) {
  if (selecting_ || !Project) return;
  const int row = list->currentRow();
  // Preloaders are the fallback, so another list that uses Choice needs a branch of its own here.
  const std::vector<TPictureItem>& items = list == pvButtonLayout ? layouts_ : list == pvNavBtn ? styles_ : preloaders_;
  // The row is -1 when nothing is current.
  if (row < 0 || size_t(row) >= items.size()) return;
  // The project is changed before the callbacks run, so they already see the new value.
  store(items[size_t(row)]);
  if (ShowHint) ShowHint();
  if (OnChanged) OnChanged();
}

void TThemeLists::FillThemeCategories() {
  // Clearing, adding the first entry and setting the index can each emit a change. They are muted,
  // and the themes are loaded once at the end.
  selecting_ = true;
  categories_ = ThemeCategories();
  cbxCategory->clear();
  for (const std::string& c : categories_) cbxCategory->addItem(QString::fromStdString(c));
  // If the start category is missing, findText gives -1 and no category is selected.
  cbxCategory->setCurrentIndex(cbxCategory->findText(QString::fromLatin1(kStartThemeCategory)));
  selecting_ = false;
  cbxCategoryChange();
}

void TThemeLists::SelectCategory(const std::string& category) {
  const int index = cbxCategory->findText(QString::fromStdString(category));
  if (index < 0) return;
  selecting_ = true;
  cbxCategory->setCurrentIndex(index);
  selecting_ = false;
  // Called directly because the signal was muted, and because Qt sends none when the category was
  // already current; the themes are reloaded either way.
  cbxCategoryChange();
}

void TThemeLists::FillButtonStyleList() { Fill(pvNavBtn, ButtonStylePictures(), styles_); }
void TThemeLists::FillLayoutList() { Fill(pvButtonLayout, LayoutPictures(), layouts_); }
void TThemeLists::FillThumbStyleList() { Fill(pvThumbStyle, ThumbStylePictures(), thumbStyles_); }
void TThemeLists::FillPreloaderList() { Fill(PVPreloader, PreloaderPictures(), preloaders_); }

void TThemeLists::ThumbSize(bool large) {
  // An unset ThemeSheetShowing counts as the theme sheet not showing.
  const TThumbSizeChoice choice = ThumbSizeChoice(large, ThemeSheetShowing && ThemeSheetShowing());
  QListWidget* list = choice.themes ? PVTheme : pvButtonLayout;
  list->setIconSize(QSize(choice.size, choice.size));
  // Keeps the same margin as PictureList: a size of 240 gives a minimum height of 300.
  list->setMinimumHeight(choice.size + 60);
}

void TThemeLists::cbxCategoryChange() {
  // The category list is passed along, so FillThemeCategories has to run first.
  Fill(PVTheme, ThemePictures(cbxCategory->currentText().toStdString(), categories_), themes_);
}

void TThemeLists::PVThemeImageSelect() {
  const int row = PVTheme->currentRow();
  if (row >= 0 && size_t(row) < themes_.size()) {
    const std::string file = ThemeFileOf(themes_[size_t(row)].file);
    // A missing file, or an exception while applying it, does not end the method: ApplyChange and
    // OnChanged still follow.
    if (platform::FileExists(platform::ToNativePath(file))) {
      try {
        // Passes the owner's callbacks on to ApplyTheme, so this class needs no knowledge of the
        // page controls.
        TFeatureThemeView view;
        view.SetSimplePage = SetSimplePage;
        view.ShowPageOptions = ReloadControls;
        ApplyTheme(file, Project(), Book(), view);
        if (ReloadControls) ReloadControls();
      } catch (const std::exception& e) {
        WriteLog("[PVThemeImageSelect]: Error: " + std::string(e.what()));
      }
    }
  }
  if (ApplyChange) ApplyChange();
  if (OnChanged) OnChanged();
}

void TThemeLists::SelectDefaultTheme() {
  // The theme is already applied at this point. Select mutes the list's handler, so marking the
  // picture does not apply it again through PVThemeImageSelect. The controls are reloaded even
  // when the theme was not found.
  if (ApplyThemeByName(kDefaultThemeName, themes_, themeIndex_, Project())) Select(PVTheme, themeIndex_);
  if (ReloadControls) ReloadControls();
}

// This and the next two search the items kept by the last filling, so the list must be filled
// first; otherwise nothing is marked.
void TThemeLists::SelectLayoutThumb() { Select(pvButtonLayout, FindLayoutPicture(layouts_, Project().layoutfile)); }
void TThemeLists::SelectButtonStyleThumb() {
  Select(pvNavBtn, FindButtonStylePicture(styles_, Project().navbtn().name));
}
void TThemeLists::SelectPreloaderThumb() {
  Select(PVPreloader, FindPreloaderPicture(preloaders_, Project().preloader().filename));
}
