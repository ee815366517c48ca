#include "ui/frmSaveAsTemplate.h"

#include <QFormLayout>
#include <QLineEdit>

#include "model/FormatLangText.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/logic/ProjectCommands.h"

TSaveAsTemplateForm::TSaveAsTemplateForm(std::string Folder)
    : TBaseForm("TSaveAsTemplateForm"), folder_(std::move(Folder)) {
  setWindowTitle(QStringLiteral("Save as theme"));
  resize(297, 129);
  auto* form = new QFormLayout(pnlCenter);
  EdtName = new QLineEdit(QStringLiteral("custom"), pnlCenter);
  EdtName->setObjectName(QStringLiteral("EdtName"));
  form->addRow(QStringLiteral("Theme Name"), EdtName);
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), 2);
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
  EdtName->setText(QString::fromStdString(ProposeThemeName(folder_)));
}

void TSaveAsTemplateForm::BtnOKClick() {
  const std::string name = EdtName->text().toStdString();
  const std::string file = platform::IncludeTrailingSeparator(folder_) + name + ".xml";
  if (IsValidThemeName(name) && platform::FileExists(platform::ToNativePath(file))) {
    const int answer = platform::Ui().ShowMessage(FormatLangText(GetLangConstant("LANG_TEMPLATE_EXIST"), name),
                                                  GetLangConstant("LANG_INFO"), platform::MessageButtons::OkCancel,
                                                  platform::MessageIcon::Information);
    done(answer == platform::kIdOk ? 1 : 2);
    return;
  }
  done(1);
}

int ShowSaveAsTemplate(const std::string& Folder, std::string& Name) {
  auto form = TBaseForm::Create<TSaveAsTemplateForm>(Folder);
  const int result = form->ShowModal();
  Name = form->EdtName->text().toStdString();
  return result;
}
