#pragma once
// The configuration store: texts and small tables read once at start-up from the XML files under "xml/".
// Lookups of absent entries answer the empty text or 0; nothing here reports errors.
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/Common/Records.h"

// One entry of "xml/error.xml".
struct _tagErrorInfo {
  int id = 0;
  std::string name;
  std::string des;  // the text shown for the error
};

// One named integer of "xml/gamelogic.xml".
struct _tagLogicConfData {
  std::string name;
  int value = 0;
};

// The configuration files, in the order LoadConf reads them.
enum class ConfFile { StringData, Conf, Error, StartType, StartType1Pos, GameLogic };

// Number attributes: the longest leading decimal floating-point prefix of the text (after leading white
// space), truncated toward zero; 0 when there is none. Values beyond the int range are clamped to it.
int ParseConfNumber(const char* text);

class GameStringData {
 public:
  // Reads every file in order. "xml/stringdata.xml" or "xml/conf.xml" without a top element "data"
  // stops the loading there; the later files only add nothing when they lack it. Appends: call once.
  void LoadConf();

  // Parses one file's bytes into its table. Answers whether the top element "data" was found.
  bool LoadFromBuffer(ConfFile file, const std::string& bytes);
  static const char* FileName(ConfFile file);

  // Empties every table (tests; the game loads once and never clears).
  void Clear();

  // The text, or an empty one for an unknown id.
  const std::string& GetData(int id) const;
  std::string GetErrorDes(int id) const;
  // First entry of that name wins; 0 when none matches.
  int GetConfData(const std::string& name) const;
  int GetConfData(const char* name) const;
  const std::vector<_tagWeights>* GetWeightsVec() const { return &weightsList; }
  // Callers copy the queue before consuming it.
  const std::deque<_tagStarPos>* GetStarPos1() const { return &starPos1List; }
  const std::string& GetServerIp() const { return serverIp; }
  const std::map<int, _tagErrorInfo>& GetErrorTable() const { return errorTable; }
  const std::vector<_tagLogicConfData>& GetLogicConfList() const { return logicConfList; }

 private:
  std::map<int, std::string> stringTable;
  std::string serverIp;
  std::map<int, _tagErrorInfo> errorTable;
  std::vector<_tagWeights> weightsList;
  std::deque<_tagStarPos> starPos1List;
  std::vector<_tagLogicConfData> logicConfList;
};

// The one configuration store, built on first call; never null.
GameStringData* getGameStringData();
