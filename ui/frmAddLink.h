#pragma once
// The hyperlink text dialog ("Add Link"): a text whose action is an address or a page.
#include "ui/frmAddText.h"

class TAddLinkForm : public TAddTextForm {
  Q_OBJECT
 public:
  TAddLinkForm();
};

int EditLinkElement(TMTxt& element);
