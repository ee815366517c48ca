#include "ui/ThemeLists.h"

#include <QComboBox>
#include <QListWidget>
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
  list->setMinimumHeight(icon.height() + 60);
  return list;
}
}  // namespace

TThemeLists::TThemeLists(QObject* owner) : QObject(owner) {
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
  connect(cbxCategory, &QComboBox::currentIndexChanged, this, [this] {
    if (!selecting_) cbxCategoryChange();
  });
  connect(PVTheme, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selecting_) PVThemeImageSelect();
  });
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
  selecting_ = true;
  kept = items;
  list->clear();
  for (const TPictureItem& item : items)
    new QListWidgetItem(QIcon(QString::fromStdString(platform::ToNativePath(item.file).string())),
                        QString::fromStdString(item.name), list);
  selecting_ = false;
}

void TThemeLists::Select(QListWidget* list, int index) {
  if (index < 0 || index >= list->count()) return;
  selecting_ = true;
  list->setCurrentRow(index);
  selecting_ = false;
}

void TThemeLists::Choice(QListWidget* list, const std::function<void(const TPictureItem&)>& store) {
  if (selecting_ || !Project) return;
  const int row = list->currentRow();
  const std::vector<TPictureItem>& items = list == pvButtonLayout ? layouts_ : list == pvNavBtn ? styles_ : preloaders_;
  if (row < 0 || size_t(row) >= items.size()) return;
  store(items[size_t(row)]);
  if (ShowHint) ShowHint();
  if (OnChanged) OnChanged();
}

void TThemeLists::FillAll() {
  selecting_ = true;
  categories_ = ThemeCategories();
  cbxCategory->clear();
  for (const std::string& c : categories_) cbxCategory->addItem(QString::fromStdString(c));
  cbxCategory->setCurrentIndex(cbxCategory->findText(QString::fromLatin1(kStartThemeCategory)));
  selecting_ = false;
  cbxCategoryChange();
  Fill(pvButtonLayout, LayoutPictures(), layouts_);
  Fill(pvNavBtn, ButtonStylePictures(), styles_);
  Fill(PVPreloader, PreloaderPictures(), preloaders_);
}

void TThemeLists::cbxCategoryChange() {
  Fill(PVTheme, ThemePictures(cbxCategory->currentText().toStdString(), categories_), themes_);
}

void TThemeLists::PVThemeImageSelect() {
  const int row = PVTheme->currentRow();
  if (row >= 0 && size_t(row) < themes_.size()) {
    const std::string file = ThemeFileOf(themes_[size_t(row)].file);
    if (platform::FileExists(platform::ToNativePath(file))) {
      try {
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
  if (ApplyThemeByName(kDefaultThemeName, themes_, themeIndex_, Project())) Select(PVTheme, themeIndex_);
  if (ReloadControls) ReloadControls();
}

void TThemeLists::SelectLayoutThumb() { Select(pvButtonLayout, FindLayoutPicture(layouts_, Project().layoutfile)); }
void TThemeLists::SelectButtonStyleThumb() {
  Select(pvNavBtn, FindButtonStylePicture(styles_, Project().navbtn().name));
}
void TThemeLists::SelectPreloaderThumb() {
  Select(PVPreloader, FindPreloaderPicture(preloaders_, Project().preloader().filename));
}
