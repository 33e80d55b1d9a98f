// An installer's pictures: its program icon from an .ico file and the
// dialog's side picture from a .bmp file, put in place of the stub's own.
#pragma once

#include <string>
#include <vector>

#include "pack/pe_resources.h"

namespace pack {

// Replaces the icon group group_id and the images it lists with the images
// of an .ico file; false with a reason when ico is not a usable icon file.
bool replace_icon_group(std::vector<Resource>& resources, uint16_t group_id, const std::string& ico,
                        std::string& error);
// Replaces bitmap bitmap_id with a .bmp file's picture (the file without its
// 14-byte file header, as bitmap resources keep it).
bool replace_bitmap(std::vector<Resource>& resources, uint16_t bitmap_id, const std::string& bmp, std::string& error);

}  // namespace pack
