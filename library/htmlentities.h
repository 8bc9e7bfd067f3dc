#pragma once

#include <QString>

// The text with every HTML character reference decoded, in one pass: named
// ones ("&lt;", "&eacute;"), decimal ("&#60;") and hexadecimal ("&#x3C;");
// each must end with ";". Anything else stays as it is.
QString decodeAllHtmlEntities(const QString& text);
