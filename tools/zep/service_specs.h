// Alternate data streams and security descriptors named on the command line
// (--stream PATH:NAME=FILE, --acl PATH=FILE), each attached to the entry
// packed from PATH.
#pragma once

#include <string>
#include <vector>

#include "collect.h"

struct ServiceSpec {
  std::string path;                   // the entry's path on disk or in the archive, '/' separators
  std::string record;                 // "STM" or "ACL"
  std::vector<uint8_t> service_data;  // the stream's name, UTF-16LE with its ':'
  std::vector<uint8_t> data;          // the stream's contents or the descriptor
  bool used = false;
};

// Parses and reads the specs; false with a message in error.
bool read_service_specs(const std::vector<std::string>& streams, const std::vector<std::string>& acls,
                        std::vector<ServiceSpec>& out, std::string& error);
// The specs that belong to entry.
bool spec_matches(const ServiceSpec& spec, const InputEntry& entry);
