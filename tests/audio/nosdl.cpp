// A library named as SDL's that offers none of it: found first, it stands in for a
// machine without SDL, and the audio layer goes on without it.
