// The text form of a form description ("object Name: TClass ... end"), parsed into the stream
// model.
#pragma once

#include "FormStream.h"

#include <string>

// Malformed text; the message starts with "file:line:column: ".
class EFormTextError : public Exception {
public:
    using Exception::Exception;
};

// Parses one root component. fileName only labels messages. Text outside string literals must be
// ASCII; anything else is written with #nnn codes.
TFormObject ParseFormText(const std::string& text, const std::string& fileName);

// The component called name anywhere in the tree (the root included), or nullptr.
TFormObject* FindDescendant(TFormObject& root, const std::string& name);
