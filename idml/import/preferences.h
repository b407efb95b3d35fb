#pragma once
// The preference elements of a package into the new document's settings. A value the element does
// not give keeps the one it had. Page sizes, bleed and slug outside what the document setup accepts
// are refused or clamped, each with a report entry naming the setting.

#include "doc/doc_settings.h"
#include "idml/import/report.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// One of `DocumentPreference`, `TextPreference`, `ViewPreference`, `GridPreference`,
/// `TransparencyPreference` or `PasteboardPreference` into `settings`; other elements change nothing.
void read_preference(const xml::El& element, doc::DocSettings& settings, Report& report);

}  // namespace vt::idml::import
