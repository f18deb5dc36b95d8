// The settings box: opened with S (or the pad's Back) from the pause box,
// drawn over the picture as the pause box is. The arrows (or the pad's
// cross) choose a line and change it, Enter (or the pad's A) sets a key or
// a button by the next one pressed, Esc (or B, or Back) closes the box; M
// (or the pad's Y) switches the sound off and on. The board's name is typed,
// or chosen letter by letter from a grid with the arrows or the pad. Every
// change is used at once; what changed is saved when the box closes. Its
// lines name the keys, or the buttons of the pad in use.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sdl/button_names.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/system.h"

namespace {

enum Row : int {
  ROW_MUSIC,
  ROW_EFFECTS,
  ROW_FIRST_ACTION,
  ROW_FULL_SCREEN = ROW_FIRST_ACTION + kActionCount,
  ROW_WHOLE_SCALE,
  ROW_GHOST,
  ROW_DEFAULTS,
  ROW_BOARD_NAME,  // the last, left out where the system asks for the name (the page)
  ROW_COUNT,
};
enum Column : int { COLUMN_KEY, COLUMN_BUTTON };

constexpr int kBoxWidth = 640, kBoxHeight = 522;
constexpr int kRowHeight = 26;
constexpr int kLabelX = 40, kKeyX = 300, kButtonX = 470, kCellWidth = 150;
constexpr SDL_Color kBoxFill = {16, 24, 64, 255};
constexpr SDL_Color kChosenFill = {64, 88, 176, 255};
constexpr SDL_Color kBoxEdge = {255, 255, 255, 255};

// The board name's grid: its letters row by row, then a row of three wide
// cells: a space, the last letter taken back, the end.
constexpr const char* kGridRows[] = {
    "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "abcdefghijklm", "nopqrstuvwxyz", "0123456789-_",
};
constexpr int kGridColumns = 13;
constexpr int kGridLetterRows = static_cast<int>(std::size(kGridRows));
constexpr int kGridRowCount = kGridLetterRows + 1;
constexpr int kGridCell = 40, kGridTop = 130;
constexpr int kGridX = (kBoxWidth - kGridColumns * kGridCell) / 2;
enum GridEnd : int { GRID_SPACE, GRID_DELETE, GRID_DONE, GRID_END_COUNT };  // the last row's

struct BoxState {
  bool open = false;
  int row = ROW_MUSIC;
  int column = COLUMN_KEY;        // on an action's line: its key, or its pad button
  bool choosing = false;          // waiting for the new key or button
  const char* refusal = nullptr;  // why the key or button pressed was not taken
  Settings opened_with;           // to save only what changed
  // The board's name being entered: what it was, and the grid's chosen cell.
  bool naming = false;
  char name_before[kMaxBoardName + 1] = {};
  int grid_row = 0, grid_column = 0;
};
BoxState box;

void Fill(const SDL_Rect& rect, SDL_Color color) {
  SDL_SetRenderDrawColor(platform.renderer, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(platform.renderer, &rect);
}

int RowY(int row) {
  int y = 70 + row * kRowHeight;
  if (row >= ROW_FIRST_ACTION) y += kRowHeight;  // under the heads of the keys and buttons
  if (row >= ROW_FULL_SCREEN) y += 10;
  return y;
}

bool ActionRow(int row) {
  return row >= ROW_FIRST_ACTION && row < ROW_FULL_SCREEN;
}

void Use(const Settings& settings) {
  UseSettings(settings);
  box.refusal = nullptr;
}

void ChangeVolume(bool music, int step) {
  Settings settings = CurrentSettings();
  int& volume = music ? settings.music_volume : settings.effects_volume;
  volume = std::clamp(volume + step, 0, kMaxVolume);
  Use(settings);
}

void EndNaming(bool keep);

void Close() {
  if (box.naming) EndNaming(true);  // the window closed while the name was entered
  box.open = false;
  box.choosing = false;
  if (!(CurrentSettings() == box.opened_with)) SaveSettings();
}

// Left and right on the chosen line.
void Change(int step) {
  switch (box.row) {
    case ROW_MUSIC:
      ChangeVolume(true, step);
      break;
    case ROW_EFFECTS:
      ChangeVolume(false, step);
      break;
    case ROW_FULL_SCREEN:
      ToggleFullScreen();
      break;
    case ROW_WHOLE_SCALE: {
      Settings settings = CurrentSettings();
      settings.whole_scale = !settings.whole_scale;
      Use(settings);
      break;
    }
    case ROW_GHOST: {
      Settings settings = CurrentSettings();
      settings.ghost_shown = !settings.ghost_shown;
      Use(settings);
      break;
    }
    default:
      if (ActionRow(box.row)) box.column = step < 0 ? COLUMN_KEY : COLUMN_BUTTON;
      break;
  }
}

// Enter on the chosen line.
void Activate() {
  if (ActionRow(box.row)) {
    box.choosing = true;
    box.refusal = nullptr;
  } else if (box.row == ROW_BOARD_NAME) {
    box.naming = true;
    box.grid_row = box.grid_column = 0;
    std::memcpy(box.name_before, CurrentSettings().board_name, sizeof box.name_before);
  } else if (box.row == ROW_DEFAULTS) {
    Settings settings = CurrentSettings();
    DefaultKeys(&settings);
    Use(settings);
  } else {
    Change(+1);
  }
}

bool RowShown(int row) {
  return row != ROW_BOARD_NAME || !SystemAsksBoardName();
}

void Move(int step) {
  do {
    box.row = (box.row + step + ROW_COUNT) % ROW_COUNT;
  } while (!RowShown(box.row));
  box.refusal = nullptr;
}

void ChooseKey(SDL_Scancode key) {
  const int action = box.row - ROW_FIRST_ACTION;
  if (key == SDL_SCANCODE_ESCAPE) {
    box.choosing = false;
  } else if (box.column != COLUMN_KEY) {
    box.refusal = "PRESS A PAD BUTTON";
  } else if (!KeyAllowed(action, key)) {
    box.refusal = "THAT KEY IS THE GAME'S OWN: PRESS ANOTHER";
  } else if (!CanGiveKey(CurrentSettings(), action, key)) {
    box.refusal = "PRESS ANOTHER KEY";  // its action could not take this one's in exchange
  } else {
    Settings settings = CurrentSettings();
    GiveKey(&settings, action, key);
    Use(settings);
    box.choosing = false;
  }
}

void ChooseButton(SDL_GameControllerButton button) {
  const int action = box.row - ROW_FIRST_ACTION;
  if (button == SDL_CONTROLLER_BUTTON_BACK) {
    box.choosing = false;  // a pad's cancel, as Esc is the keyboard's
  } else if (box.column != COLUMN_BUTTON) {
    box.refusal = "PRESS A KEY";
  } else if (!CanGiveButton(CurrentSettings(), action, button)) {
    box.refusal = "PRESS ANOTHER BUTTON";
  } else {
    Settings settings = CurrentSettings();
    GiveButton(&settings, action, button);
    Use(settings);
    box.choosing = false;
  }
}

// The board's name, letter by letter.
void TypeLetter(char letter) {
  Settings settings = CurrentSettings();
  const size_t length = std::strlen(settings.board_name);
  if (!BoardNameLetter(letter) || length == kMaxBoardName || (letter == ' ' && length == 0)) return;
  settings.board_name[length] = letter;
  settings.board_name[length + 1] = '\0';
  Use(settings);
}

void TakeLetterBack() {
  Settings settings = CurrentSettings();
  const size_t length = std::strlen(settings.board_name);
  if (length == 0) return;
  settings.board_name[length - 1] = '\0';
  Use(settings);
}

// Ends the name: kept (but for the spaces it ends with), or as it was.
void EndNaming(bool keep) {
  Settings settings = CurrentSettings();
  if (keep) {
    size_t length = std::strlen(settings.board_name);
    while (length > 0 && settings.board_name[length - 1] == ' ')
      settings.board_name[--length] = '\0';
  } else {
    std::memcpy(settings.board_name, box.name_before, sizeof settings.board_name);
  }
  Use(settings);
  box.naming = false;
}

int GridRowWidth(int row) {
  return row < kGridLetterRows ? static_cast<int>(std::strlen(kGridRows[row])) : GRID_END_COUNT;
}

// A cell's width: the letters' own, or the grid's width shared by the last row's.
int GridCellWidth(int row) {
  return row < kGridLetterRows ? kGridCell : kGridColumns * kGridCell / GRID_END_COUNT;
}

void MoveInGrid(int rows, int columns) {
  const int centre =
      box.grid_column * GridCellWidth(box.grid_row) + GridCellWidth(box.grid_row) / 2;
  box.grid_row = (box.grid_row + rows + kGridRowCount) % kGridRowCount;
  const int width = GridRowWidth(box.grid_row);
  // Up or down: the cell under the middle of the one left.
  if (rows != 0) box.grid_column = std::min(centre / GridCellWidth(box.grid_row), width - 1);
  box.grid_column = (box.grid_column + columns + width) % width;
}

void PressGridCell() {
  if (box.grid_row < kGridLetterRows) {
    TypeLetter(kGridRows[box.grid_row][box.grid_column]);
  } else if (box.grid_column == GRID_SPACE) {
    TypeLetter(' ');
  } else if (box.grid_column == GRID_DELETE) {
    TakeLetterBack();
  } else {
    EndNaming(true);
  }
}

void HandleNamingKey(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_UP:
      MoveInGrid(-1, 0);
      break;
    case SDLK_DOWN:
      MoveInGrid(+1, 0);
      break;
    case SDLK_LEFT:
      MoveInGrid(0, -1);
      break;
    case SDLK_RIGHT:
      MoveInGrid(0, +1);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (!key.repeat) PressGridCell();
      break;
    case SDLK_BACKSPACE:
      TakeLetterBack();
      break;
    case SDLK_ESCAPE:
      if (!key.repeat) EndNaming(false);
      break;
  }
}

void HandleNamingButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      MoveInGrid(-1, 0);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      MoveInGrid(+1, 0);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      MoveInGrid(0, -1);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      MoveInGrid(0, +1);
      break;
    case SDL_CONTROLLER_BUTTON_A:
      PressGridCell();
      break;
    case SDL_CONTROLLER_BUTTON_X:
      TakeLetterBack();
      break;
    case SDL_CONTROLLER_BUTTON_START:
      EndNaming(true);
      break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
      EndNaming(false);
      break;
    default:
      break;
  }
}

void HandleKey(const SDL_KeyboardEvent& key) {
  if (box.naming) {
    HandleNamingKey(key);
    return;
  }
  if (box.choosing) {
    if (!key.repeat) ChooseKey(key.keysym.scancode);
    return;
  }
  switch (key.keysym.sym) {
    case SDLK_UP:
      Move(-1);
      break;
    case SDLK_DOWN:
      Move(+1);
      break;
    case SDLK_LEFT:
      Change(-1);
      break;
    case SDLK_RIGHT:
      Change(+1);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      if (!key.repeat) Activate();
      break;
    case SDLK_ESCAPE:
    case SDLK_s:
      if (!key.repeat) Close();
      break;
    case SDLK_m:
      if (!key.repeat) ShowNote(ToggleMute() ? "SOUND OFF" : "SOUND ON");
      break;
  }
}

void HandleButton(SDL_GameControllerButton button) {
  if (box.naming) {
    HandleNamingButton(button);
    return;
  }
  if (box.choosing) {
    ChooseButton(button);
    return;
  }
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      Move(-1);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      Move(+1);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      Change(-1);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      Change(+1);
      break;
    case SDL_CONTROLLER_BUTTON_A:
      if (ActionRow(box.row)) box.column = COLUMN_BUTTON;  // a pad sets the pad's button
      Activate();
      break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
      Close();
      break;
    case SDL_CONTROLLER_BUTTON_Y:
      ShowNote(ToggleMute() ? "SOUND OFF" : "SOUND ON");
      break;
    default:
      break;
  }
}

// The text of the chosen line's cell is drawn on a lighter ground.
void DrawCell(const SDL_Rect& frame, int x, int row, int column, const char* text, int font) {
  const bool chosen = box.row == row && (!ActionRow(row) || box.column == column);
  if (chosen) {
    const int left = ActionRow(row) ? x - 8 : kLabelX - 8;
    const int width = ActionRow(row) ? kCellWidth : kBoxWidth - 2 * (kLabelX - 8);
    Fill({frame.x + left, frame.y + RowY(row) - 4, width, kRowHeight - 2}, kChosenFill);
  }
  const unsigned white = MakeColor(255, 255, 255);
  DrawUnloggedText(frame.x + x, frame.y + RowY(row), chosen && box.choosing ? "..." : text, white,
                   font);
}

}  // namespace

void OpenSettingsBox() {
  box = {};
  box.open = true;
  box.opened_with = CurrentSettings();
  RedrawOverlay();
}

void EndSettingsBox() {
  if (box.open) Close();  // the window closed with the box open: what changed is kept
  box = {};
}

bool SettingsBoxOpen() {
  return box.open;
}

void HandleSettingsBoxEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    HandleKey(event.key);
  } else if (event.type == SDL_TEXTINPUT && box.naming) {
    // Typed as the keyboard's layout gives it.
    for (const char* letter = event.text.text; *letter != '\0'; ++letter) TypeLetter(*letter);
  } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    HandleButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
  } else {
    return;
  }
  RedrawOverlay();
}

// The grid of the board's name, in place of the box's lines.
void DrawNameGrid(const SDL_Rect& frame, int line_font) {
  const unsigned white = MakeColor(255, 255, 255);
  char text[96];
  std::snprintf(text, sizeof text, "BOARD NAME: %s_", CurrentSettings().board_name);
  DrawUnloggedText(frame.x + (kBoxWidth - TextWidth(text, line_font)) / 2, frame.y + 80, text,
                   white, line_font);
  static constexpr const char* kEndCells[GRID_END_COUNT] = {"SPACE", "DELETE", "DONE"};
  for (int row = 0; row < kGridRowCount; ++row) {
    const int cell_width = GridCellWidth(row);
    for (int column = 0; column < GridRowWidth(row); ++column) {
      const SDL_Rect cell = {frame.x + kGridX + column * cell_width,
                             frame.y + kGridTop + row * kGridCell, cell_width - 4, kGridCell - 4};
      if (row == box.grid_row && column == box.grid_column) Fill(cell, kChosenFill);
      const char letter[2] = {row < kGridLetterRows ? kGridRows[row][column] : '\0', '\0'};
      const char* shown = row < kGridLetterRows ? letter : kEndCells[column];
      DrawUnloggedText(cell.x + (cell.w - TextWidth(shown, line_font)) / 2, cell.y + 10, shown,
                       white, line_font);
    }
  }
  if (PadInUse()) {
    std::snprintf(text, sizeof text, "D-PAD: CHOOSE   %s: TYPE   %s: DELETE   %s: DONE   %s: BACK",
                  ButtonLabel(SDL_CONTROLLER_BUTTON_A), ButtonLabel(SDL_CONTROLLER_BUTTON_X),
                  ButtonLabel(SDL_CONTROLLER_BUTTON_START), ButtonLabel(SDL_CONTROLLER_BUTTON_B));
  } else {
    std::snprintf(text, sizeof text, "TYPE, OR ARROWS AND ENTER   BACKSPACE: DELETE   ESC: BACK");
  }
  DrawUnloggedText(frame.x + (kBoxWidth - TextWidth(text, line_font)) / 2,
                   frame.y + kBoxHeight - 36, text, white, line_font);
}

void DrawSettingsBox(int title_font, int line_font) {
  const SDL_Rect frame = {(SCREEN_WIDTH - kBoxWidth) / 2, (SCREEN_HEIGHT - kBoxHeight) / 2,
                          kBoxWidth, kBoxHeight};
  Fill(frame, kBoxFill);
  SDL_SetRenderDrawColor(platform.renderer, kBoxEdge.r, kBoxEdge.g, kBoxEdge.b, kBoxEdge.a);
  SDL_RenderDrawRect(platform.renderer, &frame);
  const unsigned white = MakeColor(255, 255, 255);
  const unsigned grey = MakeColor(160, 168, 200);
  const char* title = "SETTINGS";
  DrawUnloggedText(frame.x + (kBoxWidth - TextWidth(title, title_font)) / 2, frame.y + 18, title,
                   white, title_font);

  if (box.naming) return DrawNameGrid(frame, line_font);

  const Settings& settings = CurrentSettings();
  char text[96];
  const auto line = [&](int row, const char* label, const char* value) {
    DrawCell(frame, kLabelX, row, COLUMN_KEY, "", line_font);
    DrawUnloggedText(frame.x + kLabelX, frame.y + RowY(row), label, white, line_font);
    if (value) DrawUnloggedText(frame.x + kKeyX, frame.y + RowY(row), value, white, line_font);
  };
  std::snprintf(text, sizeof text, "< %d >", settings.music_volume);
  line(ROW_MUSIC, "MUSIC VOLUME", text);
  std::snprintf(text, sizeof text, "< %d >", settings.effects_volume);
  line(ROW_EFFECTS, "EFFECTS VOLUME", text);

  const int heads_y = frame.y + RowY(ROW_FIRST_ACTION) - kRowHeight;
  DrawUnloggedText(frame.x + kKeyX, heads_y, "KEY", grey, line_font);
  DrawUnloggedText(frame.x + kButtonX, heads_y, "PAD", grey, line_font);
  for (int a = 0; a < kActionCount; ++a) {
    const int row = ROW_FIRST_ACTION + a;
    DrawUnloggedText(frame.x + kLabelX, frame.y + RowY(row), ACTIONS[a].shown, white, line_font);
    KeyLabel(settings.keys[a], text, sizeof text);
    DrawCell(frame, kKeyX, row, COLUMN_KEY, text, line_font);
    DrawCell(frame, kButtonX, row, COLUMN_BUTTON, ButtonLabel(settings.buttons[a]), line_font);
  }
  line(ROW_FULL_SCREEN, "FULL SCREEN", FullScreen() ? "ON" : "OFF");
  line(ROW_WHOLE_SCALE, "WHOLE-NUMBER SCALING", settings.whole_scale ? "ON" : "OFF");
  line(ROW_GHOST, "GHOST (G)", settings.ghost_shown ? "ON" : "OFF");
  line(ROW_DEFAULTS, "DEFAULT KEYS AND BUTTONS", nullptr);
  if (RowShown(ROW_BOARD_NAME)) {
    line(ROW_BOARD_NAME, "BOARD NAME",
         settings.board_name[0] != '\0' ? settings.board_name : "(LOGIN NAME)");
  }

  const char* hint = text;
  if (box.refusal) {
    hint = box.refusal;
  } else if (box.choosing) {
    std::snprintf(text, sizeof text, "PRESS THE NEW %s FOR %s   %s: CANCEL",
                  box.column == COLUMN_KEY ? "KEY" : "PAD BUTTON",
                  ACTIONS[box.row - ROW_FIRST_ACTION].shown,
                  PadInUse() ? ButtonLabel(SDL_CONTROLLER_BUTTON_BACK) : "ESC");
  } else if (PadInUse()) {
    std::snprintf(text, sizeof text, "D-PAD: CHOOSE, CHANGE   %s: SET   %s: BACK   %s: MUTE ALL",
                  ButtonLabel(SDL_CONTROLLER_BUTTON_A), ButtonLabel(SDL_CONTROLLER_BUTTON_B),
                  ButtonLabel(SDL_CONTROLLER_BUTTON_Y));
  } else {
    std::snprintf(text, sizeof text,
                  "ARROWS: CHOOSE, CHANGE   ENTER: SET   ESC: BACK   M: MUTE ALL");
  }
  DrawUnloggedText(frame.x + (kBoxWidth - TextWidth(hint, line_font)) / 2,
                   frame.y + kBoxHeight - 36, hint, white, line_font);
}
