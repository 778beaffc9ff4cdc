#pragma once
// The player's statistics, per mode: games played, best level, best total, best level score, biggest group,
// stars removed and the average score per level; and the longest run of daily sign-ins. They live in the
// profile under keys of their own ("stats_..."; the time mode's copies end in "_time"), each read with a
// default of 0, so a profile of an older version simply starts them at 0. The mode is the stored "nowMode"
// at the moment of each update.
namespace lumo_stats {

struct ModeStats {
  int games = 0;           // games started from level 1 (a revive or a continue is the same game)
  int bestLevel = 0;       // the highest level started
  int bestTotal = 0;       // the highest total at a level's end
  int bestLevelScore = 0;  // the most points scored within one level, its bonus included
  int biggestGroup = 0;    // the most stars removed by one tap
  int starsRemoved = 0;    // stars removed by taps
  int levels = 0;          // levels ended, passed or failed
  int levelPoints = 0;     // the points of those levels together
  // The average score per ended level, rounded down; 0 before the first.
  int averageLevelScore() const { return levels > 0 ? levelPoints / levels : 0; }
};

// The statistics of mode 71 (classic) or 72 (time); zeros for another number.
ModeStats load(int mode);
int longestSignInStreak();

// Marks the next level start as the start of a new game (the round was reset).
void markNewRound(bool on = true);
// A level's board starts at `level`: counts a game after markNewRound, and the best level.
void levelStarted(int level);
// A tap removes a group of n: answers the biggest group before it, for groupTakenBack.
int groupRemoved(int n);
// An undo puts back a group of n removed by the last tap.
void groupTakenBack(int n, int biggestBefore);
// A level ends with `points` scored in it and `total` as the round's score.
void levelEnded(int points, int total);
// A daily sign-in on a local calendar day (year, day of the year from 0); consecutive days make a streak.
void signedIn(int year, int yday);

}  // namespace lumo_stats
