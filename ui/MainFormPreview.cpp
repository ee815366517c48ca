#include "ui/MainFormPreview.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "qt/ShockwaveEx.h"
#include "ui/MainForm.h"

TMainFormPreview::TMainFormPreview(QWidget& window, TShockwaveFlashEx& preview) : window_(window), bridge_(*this) {
  preview.OnFlashCall = [this](const std::string& request) { bridge_.FlashCall(request); };
  preview.OnFSCommand = [this](const std::string& command, const std::string& argument) {
    bridge_.FSCommand(command, argument);
  };
}

void TMainFormPreview::SetZoomFieldQuietly(const std::string& text) {
  zoomText_ = text;
  if (auto* field = window_.findChild<QLineEdit*>(QStringLiteral("EdtZoom"))) {
    const QSignalBlocker quiet(field);
    field->setText(QString::fromStdString(text));
  }
}

// On show and for a new project: the preview page is 0 again and the next zoom report is taken.
void TMainForm::ResetDesignPanels() {
  if (preview_) preview_->Bridge().Reset();
}
