/*
 * Opens the shared text form under its own caption and size.
 */
#include "ui/frmAddLink.h"

TAddLinkForm::TAddLinkForm() : TAddTextForm("TAddLinkForm", "Add Link", 453, 333, true) {}

int EditLinkElement(TMTxt& element) { return RunElementForm<TAddLinkForm>(element); }
