#pragma once
// The end of a round, as the match's rules decide it for every owner: the
// fights' results on the seats, the round's fatigue, the seats that fall and
// their places, and the match's end at the last seat standing or the round
// limit. The match model hands it the outcome it answers and calls it where
// its commands and records end a round (the last turn's end, a settlement, a
// seat that leaves, the owner closing the match); the state stays the model's.
#include <vector>

class MatchModel;
struct MatchSetup;
struct Outcome;
struct RoundSettlement;
struct SeatFightResult;

class RoundSettler {
 public:
  RoundSettler(MatchModel& model, Outcome& out) : _model(model), _out(out) {}

  // The fatigue every seat takes at the end of the round.
  static int fatigue_of_round(const MatchSetup& setup, int round);
  // The last round (0: none).
  static int round_limit(const MatchSetup& setup);
  static bool round_limit_reached(const MatchSetup& setup, int round);

  // The model's own fights of the round (its resolver's), for the living
  // seats: fatigue, the pairs, the results and who fell. True when the match
  // is over (one seat or none stands, or the round limit is reached).
  bool fight_round(std::vector<int> alive);
  // One fight's result on its seat, for a match whose owner fights its rounds.
  void apply_result(const SeatFightResult& r);
  // After the round's fights are settled: fatigue, deaths, places and the
  // match's end; a log's settlement replays the fatigue it kept.
  void round_end(RoundSettlement& settlement, const RoundSettlement& given, bool from_log);
  // Seats that fell together: each its own place below every seat standing, in seat order.
  void place_fallen(const std::vector<int>& fallen);
  // Ends the match: the seats standing take the top places by hit points.
  void finish();

 private:
  // The fatigue by the match's fatigue order; the seats it hit go to `hit`.
  void apply_fatigue(int fatigue, bool blood, const std::vector<int>* only, std::vector<int>& hit);

  MatchModel& _model;
  Outcome& _out;
};
