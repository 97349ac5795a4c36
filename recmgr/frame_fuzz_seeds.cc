// Writes a few valid frame streams into a directory, as the fuzz target's first corpus:
// a request of each kind of content, an answer, a greeting, and two requests in a row.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "recmgr/protocol.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  protocol::Request open;
  open.operation = protocol::kOpOpen;
  open.dataLength = 4;
  const std::string name = "/tmp/Missed.000";
  open.key.assign(name.begin(), name.end());
  open.key.push_back(0);
  protocol::Request insert;
  insert.operation = protocol::kOpInsert;
  insert.mode = protocol::kModeMultiUser;
  insert.processId = 3;
  insert.data = {1, 0, 2, 0};
  insert.dataLength = 4;
  insert.key = {1, 0};
  protocol::Answer answer;
  answer.status = 4;
  answer.dataLength = 4;
  answer.data = {7, 0, 1, 0};
  answer.key = {7, 0};

  std::vector<std::vector<uint8_t>> seeds = {protocol::EncodeRequest(open), protocol::EncodeRequest(insert),
                                             protocol::EncodeAnswer(answer),
                                             protocol::EncodeGreeting(protocol::Greeting{})};
  std::vector<uint8_t> pair = seeds[0];
  pair.insert(pair.end(), seeds[1].begin(), seeds[1].end());
  seeds.push_back(pair);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(dir + "/seed" + std::to_string(i), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
  }
  return 0;
}
