/* Draws a series of frames with ncurses the way a full-screen program does
 * (coloured fills, runs of one character, a scrolling log, a dialog box,
 * inserted and deleted characters) and, after each refresh, writes what
 * ncurses believes is on the screen to frameNN.txt.  The harness test
 * compares that with its emulated terminal, then presses a key for the
 * next frame. */
#include <curses.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int frame_no = 0;

static void dump(void)
{
    char tmp[64], name[64];
    snprintf(tmp, sizeof tmp, "frame%02d.tmp", frame_no);
    snprintf(name, sizeof name, "frame%02d.txt", frame_no);
    FILE* f = fopen(tmp, "w");
    if (!f) exit(2);
    chtype row[1024];
    for (int r = 0; r < LINES; r++) {
        mvinchnstr(r, 0, row, COLS);
        for (int c = 0; c < COLS; c++) fputc((int)(row[c] & A_CHARTEXT), f);
        fputc('\n', f);
        for (int c = 0; c < COLS; c++) {
            short fg, bg;
            pair_content(PAIR_NUMBER(row[c]), &fg, &bg);
            fprintf(f, "%d%d%d", fg, bg, (row[c] & A_BOLD) ? 1 : 0);
        }
        fputc('\n', f);
    }
    fclose(f);
    rename(tmp, name);
    frame_no++;
}

static void show(void)
{
    refresh();
    dump();
    getch();
}

static void fill_row(int r, int pair)
{
    attrset(COLOR_PAIR(pair));
    mvhline(r, 0, ' ', COLS);
}

static void log_view(int first)
{
    for (int r = 2; r < LINES; r++) {
        int line = first + r - 2;
        int pair = 2 + line % 3;
        fill_row(r, pair);
        attrset(COLOR_PAIR(pair) | ((line % 4 == 0) ? A_BOLD : 0));
        mvprintw(r, 0, "line %d: %.*s", line, line % 50, "the quick brown fox jumps over the lazy dog ......");
    }
}

int main(void)
{
    initscr();
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLACK);
    init_pair(2, COLOR_WHITE, COLOR_BLUE);
    init_pair(3, COLOR_YELLOW, COLOR_RED);
    init_pair(4, COLOR_GREEN, COLOR_BLACK);
    init_pair(5, COLOR_BLACK, COLOR_CYAN);
    init_pair(6, COLOR_MAGENTA, COLOR_WHITE);
    curs_set(0);
    srand(7);

    /* A blue screen with a header: erase in colour. */
    for (int r = 0; r < LINES; r++) fill_row(r, 2);
    attrset(COLOR_PAIR(3) | A_BOLD);
    mvaddstr(0, 0, "Header row");
    show();

    /* Runs of one character. */
    for (int r = 1; r < LINES; r += 2) {
        attrset(COLOR_PAIR(4 + r % 3));
        mvhline(r, 0, '=', 30 + r);
        attrset(COLOR_PAIR(2));
        mvhline(r, 40, '-', 20);
    }
    show();

    /* A log that grows at the bottom, then is scrolled back. */
    for (int r = 0; r < 2; r++) fill_row(r, 3);
    mvaddstr(0, 0, "Log");
    int first = 0;
    log_view(first);
    show();
    for (int step = 1; step <= 6; step++) {
        first += step % 3 + 1;
        log_view(first);
        show();
    }
    for (int step = 1; step <= 3; step++) {
        first -= step;
        log_view(first);
        show();
    }

    /* A dialog over it, then gone again. */
    attrset(COLOR_PAIR(6));
    for (int r = 8; r < 14; r++) mvhline(r, 20, ' ', 40);
    mvaddstr(10, 24, "Really exit? [Yes] [No]");
    show();
    log_view(first);
    show();

    /* Characters inserted into and deleted from a row. */
    attrset(COLOR_PAIR(2));
    mvaddstr(5, 0, "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz");
    show();
    mvaddstr(5, 0, "abcdefghij###klmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvw");
    show();
    mvaddstr(5, 0, "abcdefghijnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvw      ");
    show();

    /* Anything anywhere. */
    for (int i = 0; i < 400; i++) {
        attrset(COLOR_PAIR(1 + rand() % 6) | ((rand() % 2) ? A_BOLD : 0));
        int len = 1 + rand() % 12;
        char text[16];
        for (int k = 0; k < len; k++) text[k] = (char)((rand() % 3) ? 'a' + rand() % 26 : ' ');
        text[len] = 0;
        mvaddstr(rand() % LINES, rand() % (COLS - len), text);
    }
    show();

    /* Cleared in colour. */
    bkgdset(COLOR_PAIR(5) | ' ');
    erase();
    mvaddstr(LINES - 1, COLS - 5, "end.");
    show();

    endwin();
    return 0;
}
