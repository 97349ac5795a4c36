// Writes a few valid frame streams into a directory, as the fuzz target's first corpus:
// a request of each kind of content, an answer, a greeting, the frames of version 2's
// operations (with the batch read of parts and the batch insert), and two requests in a
// row.
#include <cstdio>
#include <fstream>
#include <span>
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

  // Version 2: hello and its answer, a transaction's begin, a batch read going on from
  // the position and its answer of two records, server info's answer.
  protocol::Request hello;
  hello.operation = protocol::kOpHello;
  hello.data = protocol::EncodeHello(protocol::kVersion);
  hello.dataLength = 2;
  protocol::Answer helloAnswer;
  helloAnswer.data = protocol::EncodeHello(protocol::kVersion);
  helloAnswer.dataLength = 2;
  protocol::Request begin;
  begin.operation = protocol::kOpBegin;
  begin.mode = protocol::kModeMultiUser;
  begin.processId = 3;
  protocol::Request batch;
  batch.operation = protocol::kOpGetBatch;
  batch.dataLength = 65535;
  protocol::Answer batchAnswer;
  batchAnswer.data = {2, 0, protocol::kBatchEndOfFile, 4, 0, 1, 0, 2, 0, 4, 0, 3, 0, 1, 0};
  batchAnswer.dataLength = uint16_t(batchAnswer.data.size());
  batchAnswer.key = {3, 0};
  protocol::ServerInfo info;
  info.pid = 1234;
  info.version = protocol::kVersion;
  info.secondsRunning = 60;
  info.filesOpen = 1;
  info.socketPath = "/tmp/recmgr.sock";
  info.files = {{2, "/tmp/Missed.000"}};
  protocol::Answer infoAnswer;
  infoAnswer.data = protocol::EncodeServerInfo(info, protocol::kMaxDataBytes);
  infoAnswer.dataLength = uint16_t(infoAnswer.data.size());
  // The batch read of parts (the number and right answer of each question) and its
  // answer of two records, and a batch insert of two records.
  protocol::Request parts;
  parts.operation = protocol::kOpGetBatchParts;
  parts.data = protocol::EncodeBatchParts(std::vector<protocol::BatchPart>{{0, 2}, {844, 2}});
  parts.dataLength = 65535;
  parts.key = {1, 0};
  protocol::Answer partsAnswer;
  partsAnswer.data = {2, 0, protocol::kBatchEndOfFile, 0x69, 5, 4, 0, 1, 0, 3, 0, 0x69, 5, 4, 0, 2, 0, 0, 0};
  partsAnswer.dataLength = uint16_t(partsAnswer.data.size());
  partsAnswer.key = {2, 0};
  protocol::Request insertBatch;
  insertBatch.operation = protocol::kOpInsertBatch;
  const std::vector<uint8_t> first = {1, 0, 2, 0}, second = {2, 0, 1, 0};
  const std::vector<std::span<const uint8_t>> records = {first, second};
  insertBatch.data = protocol::EncodeBatchRecords(records);
  insertBatch.dataLength = uint16_t(insertBatch.data.size());

  std::vector<std::vector<uint8_t>> seeds = {protocol::EncodeRequest(open), protocol::EncodeRequest(insert),
                                             protocol::EncodeAnswer(answer),
                                             protocol::EncodeGreeting(protocol::Greeting{}),
                                             protocol::EncodeRequest(hello), protocol::EncodeAnswer(helloAnswer),
                                             protocol::EncodeRequest(begin), protocol::EncodeRequest(batch),
                                             protocol::EncodeAnswer(batchAnswer), protocol::EncodeAnswer(infoAnswer),
                                             protocol::EncodeRequest(parts), protocol::EncodeAnswer(partsAnswer),
                                             protocol::EncodeRequest(insertBatch)};
  std::vector<uint8_t> pair = seeds[0];
  pair.insert(pair.end(), seeds[1].begin(), seeds[1].end());
  seeds.push_back(pair);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(dir + "/seed" + std::to_string(i), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
  }
  return 0;
}
