// The form compiler: a text form description in, the binary stream out, with pictures from files
// attached on the way.
#pragma once

#include "FormText.h"
#include "Picture.h"

#include <iosfwd>
#include <string>
#include <vector>

// Picture kind from the file name's extension (.bmp, .ico); throws Exception otherwise.
TPictureKind PictureKindForFile(const std::string& path);

// Sets (or replaces) the component's Picture.Data. Throws Exception if there is no such component.
void SetPicture(TFormObject& root, const std::string& component, const std::string& data);

// The formc program: formc INPUT.dfm OUTPUT.bin [--picture Component=FILE]...
// Returns the exit status; messages go to err. The output appears complete or not at all.
int RunFormc(const std::vector<std::string>& args, std::ostream& err);
