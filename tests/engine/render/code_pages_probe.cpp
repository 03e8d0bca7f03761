// A small library for the code-pages test to load: code it runs, releases and runs again.
extern "C" __attribute__((visibility("default"))) int pinwood_code_pages_probe(int x) {
    int h = 17;
    for (int i = 0; i < x; ++i) h = h * 31 + i;
    return h;
}
