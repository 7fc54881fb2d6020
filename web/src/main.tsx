import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App.tsx";
import { InterfaceProviders, startInterface } from "./core/ui/startInterface.tsx";

const root = document.getElementById("root");
if (root) {
  void startInterface().then(() => {
    createRoot(root).render(
      <StrictMode>
        <InterfaceProviders>
          <App />
        </InterfaceProviders>
      </StrictMode>,
    );
  });
}
