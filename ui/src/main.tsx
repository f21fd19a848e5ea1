import { render } from 'preact';
import { connectBridge } from './bridge/connect';
import { App } from './app/App';
import { createAppStore } from './store/store';
import './app/theme.css';

connectBridge();
render(<App store={createAppStore()} />, document.getElementById('app')!);
