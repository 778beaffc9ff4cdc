// Feeds arbitrary bytes to the configuration loader. The first byte picks which file's rules apply, the
// rest is the file. Nothing may crash, hang or read out of bounds, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes/Config/GameStringData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ConfFile files[] = {ConfFile::StringData, ConfFile::Conf,          ConfFile::Error,
                            ConfFile::StartType,  ConfFile::StartType1Pos, ConfFile::GameLogic};
  const ConfFile file = files[data[0] % 6];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  GameStringData store;
  store.LoadFromBuffer(file, bytes);
  // The lookups must answer for whatever was stored.
  (void)store.GetData(0);
  (void)store.GetErrorDes(0);
  (void)store.GetConfData("");
  for (const _tagWeights& w : *store.GetWeightsVec()) (void)w;
  (void)ParseConfNumber(bytes.c_str());
  return 0;
}
