#pragma once
// Alt-F3: the service of the current page's folder played from that page, as
// a reader would go through it on the terminal (editor/service/service_play
// holds the rule). Each page goes down COM1 at the line's pace, so the
// built-in terminal (and a terminal on COM1) builds it up; typed characters
// fill the input zone; F1-F9 are the terminal's keys Envoi, Retour,
// Repetition, Guide, Annulation, Sommaire, Correction, Suite, Connexion/Fin,
// named on a panel over the edit window; the status row says the page, the
// key and the seconds the step took. Escape (also during a send) leaves play
// back at the page being edited, which nothing of this changes.
void play_service();
// The panel over the edit window while the service plays (draw_screen calls it).
void draw_play_panel();
