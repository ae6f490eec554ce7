export * from "./scenes";
export * from "./cells";
export * from "./people";
export * from "./search";
export * from "./conversation";
