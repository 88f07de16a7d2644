#pragma once
#include "dokrano/DocumentItem.h"

#include <stdexcept>
#include <string>

namespace zk::dokrano {

// A template source that does not read: the line and why.
class ETemplateSource : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds a document from its reviewable UTF-8 source. An item starts with a line
// "= LEVEL[+] TITLE" (level 1 at the top, '+' stored expanded); the lines up to the next item
// are its body in HTML. Bodies become RTF through QTextDocument, and every item gets its rendered
// numbered title.
TDocumentTree BuildTemplate(const std::string& source);

} // namespace zk::dokrano
