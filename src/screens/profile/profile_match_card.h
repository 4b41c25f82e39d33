#pragma once
// The profile's card of one match, shown in place of the tabs: its facts, the
// finale, the players in placement order (the first ones open, the rest
// folded) with their boards, the round log and the replay actions.
#include <QObject>
#include <QString>
#include <string>

#include "core/dict.h"
#include "screens/profile/profile_ui.h"

class QLabel;
class QVBoxLayout;
class QWidget;

class ProfileMatchCard : public QObject {
  Q_OBJECT
 public:
  explicit ProfileMatchCard(ProfileUI& profile);

  void build_card();
  void on_match_details(const Dict& data);
  void open_card(const Dict& data);
  // The player records of a card in placement order, the open ones first.
  static ProfileUI::CardPlayers card_players(const Dict& players, const std::string& own_name);
  QWidget* card() const { return _card; }
  QLabel* title() const { return _card_title; }

 private:
  QWidget* card_facts(const Dict& data, QWidget* parent);
  QWidget* player_plate(const Dict& player, int seats, QWidget* parent);
  QWidget* fold_box(const QString& key_text, int count, QWidget* box, QWidget* parent);

  ProfileUI& _p;
  QWidget* _card = nullptr;
  QLabel* _card_title = nullptr;
  QWidget* _card_body = nullptr;
  QVBoxLayout* _card_col = nullptr;
};
