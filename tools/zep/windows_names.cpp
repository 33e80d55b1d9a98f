/*
 * Checks archive names for what Windows refuses or changes. windows_name_problems splits each name
 * at backslashes and reports its first bad part through part_problem. It then checks the name's
 * length against WINDOWS_PATH_LIMIT. Last, it reports a name that clashes in case with an earlier
 * one, found by keying a map on the upper-cased name. Names are shown narrowed through shown_name,
 * or as "?" when they cannot be converted.
 */
#include "windows_names.h"

#include <cwctype>
#include <map>

#include "platform/charset.h"
#include "report.h"

namespace {

std::string shown(const std::u16string& name) {
  char text[NAME_SIZE * 4];
  return shown_name(to_narrow(reinterpret_cast<const wchar*>(name.c_str()), text, sizeof text) ? text : "?");
}

std::u16string folded(const std::u16string& name) {
  std::u16string out = name;
  // Each UTF-16 unit is upper-cased on its own through towupper.
  for (char16_t& c : out) c = char16_t(std::towupper(wint_t(c)));
  return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, whatever extension follows.
bool is_device_name(const std::u16string& part) {
  // Only the text before the first dot counts, with trailing spaces dropped, so "con .txt" folds
  // to CON and is a device, while COM0 is not.
  std::u16string base = folded(part.substr(0, part.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0) && base[3] >= u'1' &&
         base[3] <= u'9';
}

// What is wrong with one part of a path; empty when nothing is.
std::string part_problem(const std::u16string& part) {
  if (is_device_name(part)) return "a reserved device name on Windows";
  for (char16_t c : part) {
    if (c < 0x20) return "a control character, which Windows names cannot hold";
    if (std::u16string(u"<>:\"|?*").find(c) != std::u16string::npos)
      return std::string("the character ") + char(c) + ", which Windows names cannot hold";
  }
  if (!part.empty() && (part.back() == u'.' || part.back() == u' '))
    return "a trailing dot or space, which Windows drops from names";
  return "";
}

}  // namespace

std::vector<std::string> windows_name_problems(const std::vector<std::u16string>& names) {
  std::vector<std::string> problems;
  std::map<std::u16string, std::u16string> first_of_fold;
  for (const std::u16string& name : names) {
    size_t start = 0;
    // The <= test also checks the part after a trailing backslash; an empty name gives one empty
    // part.
    while (start <= name.size()) {
      size_t end = name.find(u'\\', start);
      if (end == std::u16string::npos) end = name.size();
      std::string why = part_problem(name.substr(start, end - start));
      if (!why.empty()) {
        problems.push_back(shown(name) + ": " + why);
        // One part problem per name is reported; length and case are still checked.
        break;
      }
      start = end + 1;
    }
    if (name.size() > WINDOWS_PATH_LIMIT)
      problems.push_back(shown(name) + ": longer than the " + std::to_string(WINDOWS_PATH_LIMIT) +
                         " characters of a Windows path");
    // The first name of each folded form is kept, so "A\b" followed by "a\B" reports the second
    // against the first.
    auto inserted = first_of_fold.emplace(folded(name), name);
    if (!inserted.second)
      problems.push_back(shown(name) + ": differs from " + shown(inserted.first->second) +
                         " only in case; Windows keeps one of them");
  }
  return problems;
}
