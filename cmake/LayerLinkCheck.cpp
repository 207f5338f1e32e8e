// Linked with one app layer and what lies below it: the link fails when the layer calls into a layer above.
int main() {
    return 0;
}
