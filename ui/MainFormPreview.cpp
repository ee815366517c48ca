#include "ui/MainFormPreview.h"

#include <QDoubleSpinBox>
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
  // The look editor's zoom box is a number box; the report arrives with the system's decimal separator.
  if (auto* box = window_.findChild<QDoubleSpinBox*>(QStringLiteral("EdtZoom"))) {
    QString number = QString::fromStdString(text);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok) {
      const QSignalBlocker quiet(box);
      box->setValue(value);
    }
  } else if (auto* field = window_.findChild<QLineEdit*>(QStringLiteral("EdtZoom"))) {
    const QSignalBlocker quiet(field);
    field->setText(QString::fromStdString(text));
  }
}
