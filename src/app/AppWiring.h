#pragma once
// Where a lower layer of the app must cause something in a layer above it, it calls a callback; this
// connects every one of them to the code above. The app connects them once at start-up, before the first
// scene loads, and so do the tests.
class AppWiring {
  public:
    static void Connect();
};
