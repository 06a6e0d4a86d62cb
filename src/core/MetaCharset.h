#pragma once

#include "DocumentCodec.h"

#include <QByteArrayView>
#include <optional>

// The encoding a page of UTF-8 text declares in a <meta> tag
// (charset="utf-8", or the http-equiv form's content="text/html;
// charset=Shift_JIS"), when it is one a new document can be saved in:
// UTF-8, or code page 932 for the Shift_JIS names. None when the text
// declares nothing we know.
std::optional<DocumentCodec::Encoding> metaCharset(QByteArrayView utf8);
