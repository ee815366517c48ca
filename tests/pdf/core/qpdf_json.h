#pragma once
// qpdf's JSON view of a file as a judge: the objects by reference and the annotations of a page.
#include <nlohmann/json.hpp>

#include <string>

#include "judges.h"

namespace testjson {

// `qpdf --json` of the file; an empty object when qpdf could not read it.
inline nlohmann::json QpdfJson(const std::string& path, const std::string& password = {}) {
  std::vector<std::string> argv = {"qpdf", "--json"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  const testenv::JudgeResult r = testenv::RunJudge(argv);
  const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
  return j.is_discarded() ? nlohmann::json::object() : j;
}

// The value (or a stream's dictionary) of the object "n g R"; a value that is no reference is itself.
inline nlohmann::json Object(const nlohmann::json& json, const nlohmann::json& reference) {
  if (!reference.is_string()) return reference;
  const std::string key = "obj:" + reference.get<std::string>();
  const auto& objects = json["qpdf"][1];
  if (!objects.contains(key)) return reference;
  const auto& o = objects[key];
  return o.contains("value") ? o["value"] : o["stream"]["dict"];
}

// The annotation dictionaries of page `page` (1-based) in /Annots order.
inline std::vector<nlohmann::json> PageAnnotations(const nlohmann::json& json, int page) {
  std::vector<nlohmann::json> out;
  const nlohmann::json pageObject = Object(json, json["pages"][page - 1]["object"]);
  if (!pageObject.contains("/Annots")) return out;
  const nlohmann::json annots = Object(json, pageObject["/Annots"]);
  for (const auto& item : annots) out.push_back(Object(json, item));
  return out;
}

}  // namespace testjson
