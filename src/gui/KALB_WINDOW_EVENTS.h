#pragma once

/// Message thread: hands the window system's events that already wait in the client's queue to the
/// event loop. The loop wakes for them only when the connection's socket has data; a reply read for
/// another call (a pointer query, the OpenGL driver's buffer swap) reads the events that came
/// before it into the queue too, and those would wait for the next event on the socket: a button
/// release could wait for the next mouse move, and the knob's gesture with it. Cheap when nothing
/// waits; an asynchronous call then dispatches them outside the caller. Nothing on other systems.
void KALB_hand_queued_window_events_to_the_event_loop();
