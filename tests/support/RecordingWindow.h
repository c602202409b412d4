// The window of the command's tests, the robustness tests and the fuzz
// harness: it holds the fields and settings a test gives it and logs, in
// order, everything the command reports. The rows a command clears before it
// reports anything are counted, not logged; the elapsed time of the time box
// is logged as "N", since it varies and its form does not. Checking windows
// derive from it and call its members to record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EvaluateCommand.h"

namespace veltrix {

inline const char* FieldName(TField field) {
  switch (field) {
    case TField::fdExpression: return "expression";
    case TField::fdValue1: return "value 1";
    case TField::fdValue2: return "value 2";
    case TField::fdValue3: return "value 3";
    case TField::fdAnswer: return "answer";
    case TField::fdRepeatCount: return "count";
    case TField::fdLetters: return "letters";
  }
  return "?";
}

class TRecordingWindow : public TCalculatorWindow {
 public:
  // The window's start values.
  std::map<TField, std::string> Fields = {
      {TField::fdExpression, ""}, {TField::fdValue1, "0"}, {TField::fdValue2, "0"},
      {TField::fdValue3, "0"},    {TField::fdAnswer, "0"}, {TField::fdRepeatCount, "1"},
      {TField::fdLetters, "x"}};
  TNumberMode ModeValue = TNumberMode::nmReal;
  bool MeasureTimeValue = false;
  int DecimalsValue = DefaultDecimals;

  std::array<std::string, GridMessageRows + 1> Grid;
  std::vector<std::string> Log;
  int RowsCleared = 0;
  // Each Progress call as (done, total); apart from the log, as their number
  // depends on the clock.
  std::vector<std::pair<std::int64_t, std::int64_t>> ProgressReports;

  std::string FieldText(TField field) const override { return Fields.at(field); }
  void SetFieldText(TField field, const std::string& text) override {
    Fields[field] = text;
    Log.push_back(std::string(FieldName(field)) + " = " + text);
  }
  TNumberMode Mode() const override { return ModeValue; }
  bool MeasureTime() const override { return MeasureTimeValue; }
  int Decimals() const override { return DecimalsValue; }
  // A row outside the grid is logged as what it is, so a test's log shows it.
  void SetGridRow(int row, const std::string& text) override {
    if (row < 0 || row > GridMessageRows) {
      Log.push_back("row " + std::to_string(row) + " outside the grid = " + text);
      return;
    }
    Grid[static_cast<std::size_t>(row)] = text;
    if (row > 0 && text.empty() && Log.empty()) {
      ++RowsCleared;
      return;
    }
    Log.push_back("row " + std::to_string(row) + " = " + text);
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Log.push_back("box " + caption + ": " + (IsTimeText(caption, text) ? "N msec" : text));
  }
  void ShowErrorBox(const std::string& text) override { Log.push_back("error box: " + text); }
  void ShowCancelled(const std::string& text) override { Log.push_back("cancelled: " + text); }
  void Progress(std::int64_t done, std::int64_t total, double part) override {
    static_cast<void>(part);
    ProgressReports.emplace_back(done, total);
  }
  // The boxes with their kinds and values, and each outcome the command
  // reported, apart from the log.
  std::vector<TCommandBox> Boxes;
  std::vector<TCommandOutcome> Outcomes;
  void Show(const TCommandBox& box) override {
    Boxes.push_back(box);
    TCalculatorWindow::Show(box);
  }
  void Ended(TCommandOutcome outcome) override { Outcomes.push_back(outcome); }

  // Forgets what earlier commands reported; fields and settings stay.
  void Clear() {
    Log.clear();
    RowsCleared = 0;
    ProgressReports.clear();
    Boxes.clear();
    Outcomes.clear();
  }

  // The time box's text: whole milliseconds in decimal digits, then " msec".
  static bool IsTimeText(const std::string& caption, const std::string& text) {
    const std::size_t digits = text.find_first_not_of("0123456789");
    return caption == "Evaluation Time" && digits > 0 && digits != std::string::npos &&
           text.substr(digits) == " msec";
  }
};

}  // namespace veltrix
