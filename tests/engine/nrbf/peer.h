// The platform's own serializer, run through the peer tool under Mono
// (tests/fixtures/nrbf-peer): compiled once per build folder on first use.
#pragma once

#include <string>

namespace skyloft::testing {

struct PeerRun {
  int status = -1;
  std::string output;  // standard output and error
};

// The compiled peer, or empty when Mono's compiler is not installed.
std::string PeerExecutable(const std::string& name = "peer");
PeerRun RunPeer(const std::string& args, const std::string& input = "", bool intern = false);
PeerRun RunMono(const std::string& exe, const std::string& args);

}  // namespace skyloft::testing
