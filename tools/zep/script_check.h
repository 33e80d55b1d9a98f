// zep sfx's check of an installer script: the mistakes the installer would
// silently ignore or act on in a way the publisher did not mean.
#pragma once

#include <string>
#include <vector>

// One warning per problem, "LINE: text", in script order.
std::vector<std::string> check_script(const std::string& script);
